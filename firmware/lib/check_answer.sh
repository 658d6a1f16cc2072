# The check stand-ins' shared part (sourced after lib/standin.sh):
#     check_answer NAME
# writes "OK" into /upgrade/NAME.txt, or the first line of
# "$DEVICE_ROOT/tmp/firmware-answer/NAME.sh" when that file exists; the
# answer "missing" removes the .txt instead.
check_answer() {
  check_out=$(standin_path "/upgrade/$1.txt")
  check_value=OK
  if [ -f "$standin_tmp/firmware-answer/$1.sh" ]; then
    check_value=$(standin_first_line "$standin_tmp/firmware-answer/$1.sh")
  fi
  if [ "$check_value" = missing ]; then
    rm -f "$check_out"
    return 0
  fi
  check_tmp=$(standin_temp_for "$check_out")
  printf '%s\n' "$check_value" >"$check_tmp" && standin_commit "$check_tmp" "$check_out"
}
