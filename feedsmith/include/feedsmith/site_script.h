// Running the video site's scripts: "python" from PATH with the script's
// device path and the arguments as separate strings, standard output to
// "/tmp/.yt_list" and standard error to "/tmp/.yt_error".
#pragma once

#include <string>
#include <vector>

// Runs the script and waits for it, at most 120 s (then SIGTERM to its
// group, SIGKILL 5 s later). When the work files cannot be opened or the
// script cannot be started, the old list is removed so that no earlier
// run's list is converted; answers false then.
bool run_site_script(const char* script, const std::vector<std::string>& args);

// The rules around a copy of "/tmp/.yt_error".
void print_error_block();

// Nominal limits, milliseconds.
constexpr long long kScriptLimitMs = 120000;
constexpr long long kScriptKillGraceMs = 5000;
