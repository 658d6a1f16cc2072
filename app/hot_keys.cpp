/*
 * Turns a digit key into a service action: an audio test, a wireless test, an upgrade or reset, or
 * a change of video mode. Each handler maps the key through Digit and starts external programs
 * through RunLogged, which prints the outcome but does not return it, so a failed step never stops
 * the next one. The video handlers differ only in their table of ten modes, which VideoHotKey
 * indexes.
 */
#include "app/hot_keys.h"

#include <cstdio>
#include <string>
#include <vector>

#include "base/video_output.h"
#include "common/process_runner.h"

namespace {

// 1..9 for the digit keys 1..9, 0 for the digit 0, -1 otherwise.
int Digit(RMremoteKey key) {
  // Relies on the codes of 1 to 9 being consecutive: 41 gives 41 - 39 + 1 = 3. The 0 key comes
  // after 9, at 48, so it is tested apart.
  if (key >= RM_HW_KEY_1 && key <= RM_HW_KEY_9) return key - RM_HW_KEY_1 + 1;
  if (key == RM_HW_KEY_0) return 0;
  return -1;
}

void RunLogged(const std::vector<std::string>& argv) {
  kv::RunResult r = kv::Run(argv);
  printf("HOTKEY: %s: %s\n", argv[0].c_str(), r.status.Describe().c_str());
}

void SetSetting(const char* key, const char* value) { RunLogged({"/etc/SETUP_set", key, value}); }

struct VideoMode {
  const char* tvStandard;
  const char* activeOutput;
  const char* modeKey;
  const char* mode;
};

// Digits 1..9 and 0 pick one of ten output modes.
void StoreVideoMode(const VideoMode& m) {
  // All three settings are written before the save script and the output set-up run, so neither
  // sees a half-changed mode.
  SetSetting("TVSTANDARD", m.tvStandard);
  SetSetting("ACTIVEVIDEOOUTPUT", m.activeOutput);
  SetSetting(m.modeKey, m.mode);
  RunLogged({"/upgrade/setup_save.sh"});
  init_video_command();
}

void VideoHotKey(RMremoteKey key, const VideoMode (&modes)[10]) {
  int d = Digit(key);
  if (d < 0) return;
  // Digit 1 picks modes[0] and digit 9 picks modes[8]; digit 0 stands for the tenth entry,
  // modes[9].
  StoreVideoMode(modes[d == 0 ? 9 : d - 1]);
}

}  // namespace

void p_test_hdmi_audio(RMremoteKey key) {
  static const char* const kRates[] = {"32000", "44100", "48000", "88200", "96000", "176400", "192000"};
  printf("HOTKEY: HDMI audio test\n");
  int d = Digit(key);
  // Digit 0 must be refused as well as -1, since kRates is read at d - 1; digit 3 gives 48000.
  if (d < 1 || d > 7) return;
  RunLogged({"set_outports", "-digital", "-f", "HDMI_720p59", "-audio_engine", "0", "-sf", kRates[d - 1]});
}

void t_HotKey_wireless_test(RMremoteKey key) {
  printf("HOTKEY: wireless test\n");
  int d = Digit(key);
  if (d == 1) RunLogged({"/upgrade/testing/socket_recv_mips"});
  if (d == 2) RunLogged({"/upgrade/testing/socket_send_mips"});
}

void HotKey_system(RMremoteKey key) {
  printf("HOTKEY: system\n");
  int d = Digit(key);
  if (d == 1) RunLogged({"/upgrade/system_upgrade_new.sh"});
  if (d == 2) RunLogged({"/upgrade/restore_default.sh"});
  // No branch guards the reboot: it follows either script whatever its result, and also runs for
  // any other key.
  RunLogged({"/upgrade/reboot.sh"});
}

void HotKey_video_NTSC(RMremoteKey key) {
  static const VideoMode kModes[10] = {
      {"NTSC", "HDDVIHDMI", "HDMI_MODE", "HDMI_480i59"},
      {"NTSC", "HDDVIHDMI", "HDMI_MODE", "HDMI_480p59"},
      {"NTSC", "HDDVIHDMI", "HDMI_MODE", "HDMI_720p59"},
      {"NTSC", "HDDVIHDMI", "HDMI_MODE", "HDMI_1080i59"},
      {"NTSC", "HDDVIHDMI", "HDMI_MODE", "HDMI_1080p59"},
      {"NTSC", "HDYBPROUT", "SD_MODE", "NTSC_M"},
      {"NTSC", "HDYBPROUT", "COMPONENT_MODE", "480i59"},
      {"NTSC", "HDYBPROUT", "COMPONENT_MODE", "480p59"},
      {"NTSC", "HDYBPROUT", "COMPONENT_MODE", "720p59"},
      {"NTSC", "HDYBPROUT", "COMPONENT_MODE", "1080i59"},
  };
  printf("HOTKEY: NTSC video mode\n");
  VideoHotKey(key, kModes);
}

void HotKey_video_PAL(RMremoteKey key) {
  static const VideoMode kModes[10] = {
      {"PAL", "HDDVIHDMI", "HDMI_MODE", "HDMI_576i50"},
      {"PAL", "HDDVIHDMI", "HDMI_MODE", "HDMI_576p50"},
      {"PAL", "HDDVIHDMI", "HDMI_MODE", "HDMI_720p50"},
      {"PAL", "HDDVIHDMI", "HDMI_MODE", "HDMI_1080i50"},
      {"PAL", "HDDVIHDMI", "HDMI_MODE", "HDMI_1080p50"},
      {"PAL", "HDYBPROUT", "SD_MODE", "PAL_BG"},
      {"PAL", "HDYBPROUT", "COMPONENT_MODE", "576i50"},
      {"PAL", "HDYBPROUT", "COMPONENT_MODE", "576p50"},
      {"PAL", "HDYBPROUT", "COMPONENT_MODE", "720p50"},
      {"PAL", "HDYBPROUT", "COMPONENT_MODE", "1080i50"},
  };
  printf("HOTKEY: PAL video mode\n");
  VideoHotKey(key, kModes);
}
