// Output set-up. (First slice: the script is run and its answer read; the
// display library and the update thread come with the decoder.)
#include "app/video_output.h"

#include <cstdio>
#include <string>

#include "common/process_runner.h"

int init_video_command_std(int standard, int activeOutput, int resolution) {
  printf("init_video_command() called: standard=%d actvid=%d resol=%d\n", standard, activeOutput,
         resolution);
  std::vector<std::string> argv{"/upgrade/get_outports_cmdline.sh"};
  if (standard != 0 || activeOutput != 0 || resolution != 0) {
    argv.push_back(std::to_string(standard));
    argv.push_back(std::to_string(activeOutput));
    argv.push_back(std::to_string(resolution));
  }
  kv::RunOptions options;
  options.captureFirstLine = true;
  options.captureLimit = 255;
  kv::RunResult result = kv::Run(argv, options);
  if (result.status.kind == kv::ExitStatus::Kind::NotStarted) return 1;
  // The line loses its last character, which is the line feed when there is one.
  std::string answer = result.firstLine;
  if (!result.lineComplete && !answer.empty()) answer.pop_back();
  printf("get_outports_cmdline returned [%s]\n", answer.c_str());
  return 0;
}
