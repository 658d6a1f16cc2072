#!/bin/sh
# Stand-in for the script that turns the output settings into the display
# library's option words, printed on one line.
#
#   get_outports_cmdline.sh [STANDARD ACTIVE RESOLUTION]
#
# The three values are the controller's command ids; 0 (or no arguments)
# takes the value from /etc/SETUP, and a missing setting its default:
#   STANDARD    TVSTANDARD         133 NTSC (default), 134 PAL
#   ACTIVE      ACTIVEVIDEOOUTPUT  285/290 HDMI (default), 286/291 S-video or
#                                  composite, 287/292 SCART, 288/293 component,
#                                  289/294 DVI (first id NTSC, second PAL)
#   RESOLUTION  the active output's setting: HDDVIHDMI, TVOUT, SCART,
#               HDYBPROUT or HDDVIOUT
#
# Words printed (the option language of the display library):
#   -digital -f HDMI_<mode>   HDMI output in that mode
#   -component -f <mode>      component (YPbPr) output in that mode
#   -dvi -f <mode>            DVI output in that mode
#   -scart -f <mode>          SCART output, NTSC_M or PAL_BG
#   -analog [-f <mode>]       composite/S-video; without -f at the standard's
#                             SD mode (NTSC_M or PAL_BG), alongside HDMI or
#                             component
#   -audio_engine 0           the audio engine feeding the outputs
#   -sf <rate>                HDMI audio sample rate: HDMIRATE if it is one of
#                             32000 44100 48000 88200 96000 176400 192000,
#                             else 48000
#
# Modes by resolution id:
#   HDMI       210 576i50  211 576p50  212 720p50  213 1080i50  214 1080p50
#              215 480i59  216 480p59  217 720p59  218 1080i59  219 1080p59
#              220 640x480p59  221 480i60  222 480p60  223 720p60
#              224 1080i60  225 1080p60  226 640x480p60
#              280 (and any other id): from the TV (HDMI_MODE when it names
#              an HDMI_ mode, else 720p59 or 720p50 by standard)
#   component  229 480i59  230 480p59  231 720p59  232 1080i59
#              233 576i50  234 576p50  235 720p50  236 1080i50
#              other: COMPONENT_MODE, else 480p59 or 576p50
#   DVI        200 480p59  201 720p59  202 1080i59  204 VESA_1024x768x60
#              206 576p50  207 720p50  208 1080i50  180 1080p60  181 1080p50
#              other: 480p59 or 576p50
#   S-video/composite and SCART
#              260-262 270 271 NTSC_M, 263-265 272 273 PAL_BG,
#              other: SD_MODE, else by standard
#
# Example: "-digital -f HDMI_720p59 -analog -audio_engine 0 -sf 48000".
# Bad arguments: a message on standard error, nothing printed, status 2.
#
# Answer modes, for the callers' tests: the first line of
# "$DEVICE_ROOT/tmp/firmware-answer/get_outports_cmdline.sh" (besides the
# fail/delay/hook files every stand-in obeys):
#   empty          print nothing
#   no-newline     the answer without its final line feed
#   long           the answer followed by a word of 250 characters
#   many-words     the answer followed by 25 more words (over 20 in all)
#   unknown        the answer followed by the words "-frobnicate loud"
#   text:LINE      LINE instead of the answer
case $0 in */*) standin_here=${0%/*} ;; *) standin_here=. ;; esac
. "$standin_here/../lib/standin.sh"
standin_begin /upgrade/get_outports_cmdline.sh "$@"

usage() {
  echo "usage: get_outports_cmdline.sh [STANDARD ACTIVE RESOLUTION]" >&2
  exit 2
}
number() {
  case $1 in
    '' | *[!0-9]* | ??????????*) usage ;;
  esac
}
if [ $# -eq 3 ]; then
  number "$1"; number "$2"; number "$3"
  standard=$1 active=$2 resolution=$3
elif [ $# -eq 0 ]; then
  standard=0 active=0 resolution=0
else
  usage
fi

setup=$(standin_path /etc/SETUP)
setting() { standin_setting "$setup" "$1" "$2"; }

[ "$standard" -ne 0 ] || standard=$(setting TVSTANDARD 133)
case $standard in
  133) pal=0 ;;
  134) pal=1 ;;
  *) echo "get_outports_cmdline.sh: unknown TV standard \"$standard\", using NTSC" >&2
     standard=133 pal=0 ;;
esac
if [ $pal -eq 1 ]; then sd_mode=PAL_BG; else sd_mode=NTSC_M; fi

[ "$active" -ne 0 ] || active=$(setting ACTIVEVIDEOOUTPUT $((285 + 5 * pal)))
case $active in
  285 | 290) output=hdmi key=HDDVIHDMI dflt=280 ;;
  286 | 291) output=sd key=TVOUT dflt=$((260 + 3 * pal)) ;;
  287 | 292) output=scart key=SCART dflt=$((271 + 2 * pal)) ;;
  288 | 293) output=component key=HDYBPROUT dflt=$((230 + 4 * pal)) ;;
  289 | 294) output=dvi key=HDDVIOUT dflt=$((200 + 6 * pal)) ;;
  *) echo "get_outports_cmdline.sh: unknown output \"$active\", using HDMI" >&2
     output=hdmi key=HDDVIHDMI dflt=280 ;;
esac
[ "$resolution" -ne 0 ] || resolution=$(setting $key $dflt)

# A mode name taken from the settings: one word of letters, digits and "_",
# at most 19 characters (the settings record's capacity), else "".
word_setting() {
  w=$(setting "$1" "")
  case $w in
    '' | *[!A-Za-z0-9_]* | ????????????????????*) w= ;;
  esac
  printf '%s' "$w"
}

sd_name() {
  case $1 in
    260 | 261 | 262 | 270 | 271) echo NTSC_M ;;
    263 | 264 | 265 | 272 | 273) echo PAL_BG ;;
    *) named=$(word_setting SD_MODE)
       case $named in
         NTSC_M | PAL_BG) echo "$named" ;;
         *) echo "$sd_mode" ;;
       esac ;;
  esac
}

case $output in
  hdmi)
    case $resolution in
      210) mode=576i50 ;;   211) mode=576p50 ;;   212) mode=720p50 ;;
      213) mode=1080i50 ;;  214) mode=1080p50 ;;  215) mode=480i59 ;;
      216) mode=480p59 ;;   217) mode=720p59 ;;   218) mode=1080i59 ;;
      219) mode=1080p59 ;;  220) mode=640x480p59 ;; 221) mode=480i60 ;;
      222) mode=480p60 ;;   223) mode=720p60 ;;   224) mode=1080i60 ;;
      225) mode=1080p60 ;;  226) mode=640x480p60 ;;
      *) named=$(word_setting HDMI_MODE)
         case $named in
           HDMI_[0-9]*) mode=${named#HDMI_} ;;
           *) if [ $pal -eq 1 ]; then mode=720p50; else mode=720p59; fi ;;
         esac ;;
    esac
    video="-digital -f HDMI_$mode -analog" ;;
  component)
    case $resolution in
      229) mode=480i59 ;;  230) mode=480p59 ;;  231) mode=720p59 ;;
      232) mode=1080i59 ;; 233) mode=576i50 ;;  234) mode=576p50 ;;
      235) mode=720p50 ;;  236) mode=1080i50 ;;
      *) mode=$(word_setting COMPONENT_MODE)
         case $mode in
           [0-9]*[ip][0-9]*) ;;
           *) if [ $pal -eq 1 ]; then mode=576p50; else mode=480p59; fi ;;
         esac ;;
    esac
    video="-component -f $mode -analog" ;;
  dvi)
    case $resolution in
      200) mode=480p59 ;;  201) mode=720p59 ;;  202) mode=1080i59 ;;
      204) mode=VESA_1024x768x60 ;; 206) mode=576p50 ;; 207) mode=720p50 ;;
      208) mode=1080i50 ;; 180) mode=1080p60 ;; 181) mode=1080p50 ;;
      *) if [ $pal -eq 1 ]; then mode=576p50; else mode=480p59; fi ;;
    esac
    video="-dvi -f $mode" ;;
  scart)
    video="-scart -f $(sd_name "$resolution")" ;;
  sd)
    video="-analog -f $(sd_name "$resolution")" ;;
esac
rate=$(setting HDMIRATE 48000)
case $rate in
  32000 | 44100 | 48000 | 88200 | 96000 | 176400 | 192000) ;;
  *) rate=48000 ;;
esac

answer="$video -audio_engine 0 -sf $rate"
mode=
if [ -f "$standin_tmp/firmware-answer/get_outports_cmdline.sh" ]; then
  mode=$(standin_first_line "$standin_tmp/firmware-answer/get_outports_cmdline.sh")
fi
case $mode in
  '') printf '%s\n' "$answer" ;;
  empty) ;;
  no-newline) printf '%s' "$answer" ;;
  long) printf '%s %s\n' "$answer" "$(printf '%250s' '' | tr ' ' L)" ;;
  many-words)
    more=$answer
    n=0
    while [ $n -lt 25 ]; do more="$more -analog"; n=$((n + 1)); done
    printf '%s\n' "$more" ;;
  unknown) printf '%s\n' "$answer -frobnicate loud" ;;
  text:*) printf '%s\n' "${mode#text:}" ;;
  *) echo "get_outports_cmdline.sh: unknown answer mode \"$mode\"" >&2
     printf '%s\n' "$answer" ;;
esac
