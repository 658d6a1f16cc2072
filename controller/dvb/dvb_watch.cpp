// Watching DVB: the start script starts the external DVB player on the
// channel table; while it plays every key comes here and goes on to the
// player as a one-byte command on a fresh connection to its socket.
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/device_path.h"
#include "common/fd.h"
#include "common/process_runner.h"
#include "controller/command_ids.h"
#include "controller/dvb.h"
#include "controller/dvb_part.h"
#include "controller/messages.h"
#include "controller/sliders.h"
#include "gui/gui_navigation.h"

// Zero selects the DVB-T table; any other value selects the ATSC one. WatchDVB and the scan by
// bandwidth set it, and DvbTableFile turns it into a path. The scan from a table file leaves it
// alone, so its result goes to whichever table was chosen last.
RMuint8 dvb_play_table = 0;
RMuint8 ifShowDVBInfo = 0;
// The current channel as "CH" and a number. The start script and the watch table take this text as
// it stands, and DvbChannelNumber parses it back. Stopping does not reset it, so the next watch
// begins at the channel last stepped to.
char sel_ch[kDvbChannelTextSize] = "CH1";

namespace {

constexpr const char* kTableDvbt = "/etc/channels.conf.dvbt";
constexpr const char* kTableAtsc = "/etc/channels.conf.atsc";
constexpr const char* kStartScript = "/upgrade/dvb_start.sh";
constexpr const char* kPlayerSocket = "/tmp/psf_server_socket";
constexpr const char* kWatchTable = "WatchDVBTable";
constexpr const char* kInfoTable = "DVBInfoTable";
constexpr const char* kMessageTable = "DVBMessageTable";
constexpr RMuint32 kWatchVolume = 0x10000000;
constexpr int kVolumeLevels = 32;
constexpr int kMessageNoTable = 802;
constexpr int kConnectTimeoutMs = 1000;
constexpr std::size_t kLineBlock = 4096;
constexpr int kMaxChannel = 99999;

enum DvbCommand : char {
  kChannelUp = '1',
  kChannelDown = '2',
  kStopWatching = '3',
  kVolumeUp = '4',
  kVolumeDown = '5',
  kMuteToggled = '6',
};

// Tests existence only: a file that is there but cannot be read still counts.
bool Exists(const char* path) { return ::access(kv::DevicePath(path).c_str(), F_OK) == 0; }

// The error is a parameter because a path that is too long is found before any system call has set
// errno.
void PrintConnectError(int error) { std::printf(">>>[KELVARO]connect error!!\n: %s\n", std::strerror(error)); }

// The table of a name and its first item's text.
bool TextTable(RMkelvaroGuiNavigation* nav, const char* name, guiTextTableType* table) {
  RMuint32 id = 0;
  // A null navigation gives false here, so callers may use the navigation without a further check
  // once this has answered true.
  return nav && nav->GetObjectIdByName(name, &id) == RM_OK && nav->GetTextTable(id, table) == RM_OK;
}

void SetItem(guiTextTableType* table, RMuint16 k, const char* text) {
  // Both bounds are needed: nbItems is the table's own count, GUI_MAX_TEXT_ITEMS the limit of the
  // array. A table with fewer items than the caller fills just lacks that text.
  if (k >= table->nbItems || k >= GUI_MAX_TEXT_ITEMS || !table->items[k]) return;
  std::snprintf(table->items[k]->row.text, sizeof table->items[k]->row.text, "%s", text);
}

}  // namespace

const char* DvbTableFile() { return dvb_play_table == 0 ? kTableDvbt : kTableAtsc; }

// Counts line feeds, one channel a line, so a last line without a line feed does not count: "A\nB"
// gives 1. An empty file gives 0 and one that cannot be opened gives -1; callers treat both as
// having no channel.
int max_channel_num(const char* file) {
  const std::string path = kv::DevicePath(file ? file : "");
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    std::printf("could not open file --- %s\n", file ? file : "");
    return -1;
  }
  int lines = 0;
  char block[kLineBlock];
  for (std::size_t n; (n = std::fread(block, 1, sizeof block, f)) > 0;) {
    // Counting bytes instead of reading lines makes the result independent of line length and of
    // where a block ends.
    for (std::size_t i = 0; i < n; ++i) lines += block[i] == '\n';
  }
  std::fclose(f);
  return lines;
}

// True means the socket took the byte, not that the player acted on it: no answer is read.
bool socket_client(char command) {
  const std::string path = kv::DevicePath(kPlayerSocket);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // A path cut to fit would name another socket.
  if (path.size() >= sizeof address.sun_path) {
    PrintConnectError(ENAMETOOLONG);
    return false;
  }
  // The extra byte is the terminating zero. The length check above leaves room for it, since the
  // longest path accepted is one byte shorter than sun_path.
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  kv::UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!fd) {
    PrintConnectError(errno);
    return false;
  }
  // A Unix stream connect waits for room in the listener's queue for at
  // most the send time-out.
  const timeval limit{kConnectTimeoutMs / 1000, (kConnectTimeoutMs % 1000) * 1000};
  ::setsockopt(fd.Get(), SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
  if (::connect(fd.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    PrintConnectError(errno);
    return false;
  }
  // With MSG_NOSIGNAL a player that has closed its end gives an error here; without it SIGPIPE
  // would by default end the whole process.
  if (::send(fd.Get(), &command, 1, MSG_NOSIGNAL) != 1) {
    std::printf(">>>[KELVARO]send error!!\n: %s\n", std::strerror(errno));
    return false;
  }
  return true;
}

// Reads the number after "CH": "CH12" gives 12. Text without the prefix, without digits or outside
// 1 to kMaxChannel gives 1, so callers get a usable channel.
int DvbChannelNumber() {
  if (std::strncmp(sel_ch, "CH", 2) != 0) return 1;
  const long n = std::strtol(sel_ch + 2, nullptr, 10);
  // The range is tested while the value is still a long, so the narrowing to int cannot change it.
  return n >= 1 && n <= kMaxChannel ? int(n) : 1;
}

// Steps within 1 to channels and wraps at both ends. With 5 channels, up from 5 gives 1 and down
// from 1 gives 5. A current channel past the end, as after a shorter scan, also lands in range: 9
// goes up to 1 and down to 5. A count of 0 or -1 gives 1.
int DvbStepChannel(int current, int channels, bool up) {
  if (channels < 1) return 1;
  if (up) return current >= channels ? 1 : current + 1;
  return current <= 1 || current > channels ? channels : current - 1;
}

RMstatus DvbPart::WatchDVB(RMuint32 commandId, const char*) {
  // This must come before DvbTableFile, which reads it. An id other than kWatchAtsc means DVB-T.
  dvb_play_table = IsCommand(commandId, CommandId::kWatchAtsc) ? 1 : 0;
  const char* table = DvbTableFile();
  if (!Exists(kTunerDevice) || !Exists(table)) {
    p_ShowMessage(kMessageCaption, Exists(kTunerDevice) ? kMessageNoTable : kMessageNoTuner, kMessageSeconds);
    return RM_ERROR;
  }
  m_settings.volume = kWatchVolume;
  SetVolume(kWatchVolume);
  if (m_pnav) m_pnav->ResetDisplay(0);
  ifwatchdvb_mode = 1;
  // The script gets the system as "1" for DVB-T or "2" for ATSC, which is one more than the value
  // held in dvb_play_table.
  const kv::RunResult run = kv::Run({kStartScript, table, sel_ch, dvb_play_table == 0 ? "1" : "2"});
  std::printf("WATCH_DVB_COMMAND error number:%d\n", run.status.code);
  guiTextTableType watch{};
  if (TextTable(m_pnav, kWatchTable, &watch)) {
    SetItem(&watch, 0, sel_ch);
    m_pnav->DisplayTextTable(&watch, 1, 0);
  }
  SetTimer(TIMER_DVB, 0);
  return RM_OK;
}

RMstatus DvbPart::HideWatchDVBTable() {
  guiTextTableType watch{};
  if (!TextTable(m_pnav, kWatchTable, &watch)) return RM_ERROR;
  return m_pnav->DisplayTextTable(&watch, 0, 0);
}

RMstatus DvbPart::CleanupScanDVB() {
  if (!m_pnav) return RM_ERROR;
  m_pnav->CleanupScanDVB();
  return RM_OK;
}

RMstatus DvbPart::HandleDVBInfo(int channels, RMuint8 show) {
  std::printf(">>>HandleDVBInfo max_ch:[%d] ShowDVBInfo[%d] \n", channels, int(show));
  guiTextTableType info{};
  // A missing navigation or table still answers RM_OK, so INFO counts as handled although nothing
  // is drawn.
  if (!TextTable(m_pnav, kInfoTable, &info)) return RM_OK;
  char text[64];
  std::snprintf(text, sizeof text, "Total number of channels: %d ", channels);
  SetItem(&info, 0, text);
  std::snprintf(text, sizeof text, "Current channel: CH%d ", DvbChannelNumber());
  SetItem(&info, 1, text);
  m_pnav->DisplayTextTable(&info, show ? 1 : 0, 0);
  return RM_OK;
}

RMstatus DvbPart::ShowDVBMessageBox() {
  guiTextTableType box{};
  if (!TextTable(m_pnav, kMessageTable, &box)) return RM_ERROR;
  return m_pnav->DisplayTextTable(&box, 1, 0);
}

RMstatus DvbPart::HideDVBMessageBox() {
  guiTextTableType box{};
  if (!TextTable(m_pnav, kMessageTable, &box)) return RM_ERROR;
  return m_pnav->DisplayTextTable(&box, 0, 0);
}

namespace {

// Shows the stepped channel for a while (timer 23 hides it).
RMstatus StepChannel(DvbPart& gui, bool up) {
  // The table is counted again at each step, so a list replaced by a scan takes effect at once.
  const int next = DvbStepChannel(DvbChannelNumber(), max_channel_num(DvbTableFile()), up);
  std::snprintf(sel_ch, sizeof sel_ch, "CH%d", next);
  guiTextTableType watch{};
  if (TextTable(gui.Navigation(), kWatchTable, &watch)) {
    SetItem(&watch, 0, sel_ch);
    gui.Navigation()->DisplayTextTable(&watch, 1, 0);
  }
  gui.SetTimer(TIMER_DVB, 0);
  return RM_OK;
}

}  // namespace

RMstatus DvbPart::dvb_tune_step_up() {
  std::printf("dvb_tune_step_up\n");
  return StepChannel(*this, true);
}

RMstatus DvbPart::dvb_tune_step_down() {
  std::printf("dvb_tune_step_down\n");
  return StepChannel(*this, false);
}

// While DVB plays, a key without a case here also answers RM_OK and is thereby used up. The slider
// is read before the switch because the volume keys take their current level from its thumb and
// not from m_settings.
RMstatus DvbPart::dvb_HandleKeyboard(RMremoteKey key) {
  const int channels = max_channel_num(DvbTableFile());
  std::printf("dvb_HandleKeyboard(%d)\n", int(key));
  guiSliderType slider{};
  const bool haveSlider = m_pnav && m_pnav->GetSlider(kSliderVolume, &slider) == RM_OK;
  const int step = haveSlider ? int(slider.part.thumbStep) : 0;
  // The cap keeps the index into VolumeLevels at 31 or below even if the GUI description gives the
  // slider more steps.
  const int steps = haveSlider ? std::min(int(slider.part.steps), kVolumeLevels) : 0;
  switch (key) {
    case RM_HW_INFO:
      std::printf("DVB REMOTE //INFO//\n");
      ifShowDVBInfo = ifShowDVBInfo ? 0 : 1;
      return HandleDVBInfo(channels, ifShowDVBInfo);
    case RM_HW_VOL_PLUS:
    case RM_HW_VOL_MINUS: {
      std::printf(">>>%d\n", int(muted));
      const bool up = key == RM_HW_VOL_PLUS;
      const int next = up ? step + 1 : step - 1;
      // At either end nothing changes and the player gets no byte: with 32 steps, plus at step 31
      // would give 32 and minus at step 0 would give -1. Muted sound or a missing slider stops the
      // key in the same way.
      if (muted || !haveSlider || next < 0 || next >= steps) break;
      m_settings.volume = VolumeLevels[next];
      m_pnav->DisplaySlider(kSliderVolume, RMint32(m_settings.volume));
      ResetMute();
      socket_client(up ? kVolumeUp : kVolumeDown);
      break;
    }
    case RM_HW_PAGE_UP:
    case RM_HW_PAGE_DOWN: {
      const bool up = key == RM_HW_PAGE_UP;
      std::printf(up ? "DVB REMOTE //UP//\n" : "DVB REMOTE //DOWN//\n");
      std::printf(">>>dvb_HandleKey>>>Revice\n");
      // The player steps when it reads the byte; the shown channel follows.
      socket_client(up ? kChannelUp : kChannelDown);
      if (up) dvb_tune_step_up();
      else dvb_tune_step_down();
      break;
    }
    case RM_HW_MUTE:
      // The byte asks for a toggle, not for a state, so it goes out only when the controller's own
      // mute has changed; otherwise the two would drift apart.
      if (HandleMute() == RM_OK) socket_client(kMuteToggled);
      break;
    case RM_HW_STOP:
      std::printf("DVB STOP //STOP//\n");
      ifwatchdvb_mode = 0;
      std::printf(">>>dvb_HandleKey>>>Revice\n");
      socket_client(kStopWatching);
      return HandleReturn();
    default:
      std::printf("dvb_HandleKeyboard() unknown\n");
      break;
  }
  return RM_OK;
}
