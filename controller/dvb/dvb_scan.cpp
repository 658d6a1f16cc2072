// DVB channel scans. A scanner writes its channel list beside the table
// ("<table>.new"); only a list of at least one channel replaces the table,
// so a failed or empty scan keeps the channels the user had.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "common/device_path.h"
#include "common/fd.h"
#include "common/process_runner.h"
#include "controller/dvb.h"
#include "controller/dvb_part.h"
#include "controller/messages.h"

namespace {

constexpr int kBandwidth6 = 6, kBandwidth7 = 7, kBandwidth8 = 8, kAtsc = 10;
constexpr int kProgressScanning = 800;
constexpr const char* kFileScanner = "/usr/local/bin/DVBscan";
constexpr const char* kFileScanOutput = "/tmp/channels.conf";
constexpr const char* kSaveDvbt = "/upgrade/dvb_play_table_save_dvbt.sh";
constexpr const char* kSaveAtsc = "/upgrade/dvb_play_table_save_atsc.sh";
constexpr const char* kCaption = " Message:";
constexpr std::size_t kCopyBlock = 4096;

bool TunerPresent() { return ::access(kv::DevicePath(kTunerDevice).c_str(), F_OK) == 0; }

std::string NewTable() { return std::string(DvbTableFile()) + ".new"; }

const char* SaveScript() { return dvb_play_table == 0 ? kSaveDvbt : kSaveAtsc; }

// The scanner for a bandwidth (ATSC: 10); empty for an unknown one.
std::vector<std::string> ScannerFor(int bandwidth) {
  switch (bandwidth) {
    case kBandwidth6: return {"w_scan", "-f", "w", "-X", "-R", "0"};
    case kBandwidth7:
    case kBandwidth8: return {"w_scan", "-X", "-R", "0"};
    case kAtsc: return {"w_scan", "-f", "a", "-X", "-R", "0"};
    default: return {};
  }
}

// Copies a file (no link followed at the target) in process.
bool CopyFile(const std::string& from, const std::string& to) {
  kv::UniqueFd in(::open(kv::DevicePath(from).c_str(), O_RDONLY | O_CLOEXEC));
  kv::UniqueFd out(::open(kv::DevicePath(to).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644));
  if (!in || !out) return false;
  char block[kCopyBlock];
  for (;;) {
    const ssize_t n = ::read(in.Get(), block, sizeof block);
    if (n == 0) break;
    if (n < 0 || ::write(out.Get(), block, std::size_t(n)) != n) return false;
  }
  return ::fsync(out.Get()) == 0;
}

// The new list replaces the table when it has a channel (then the save
// script runs); else it is removed. Answers the channels of the new list.
int CommitNewTable() {
  const std::string fresh = NewTable();
  const int channels = max_channel_num(fresh.c_str());
  if (channels >= 1 && ::rename(kv::DevicePath(fresh).c_str(), kv::DevicePath(DvbTableFile()).c_str()) == 0) {
    kv::Run({SaveScript()});
    return channels;
  }
  ::unlink(kv::DevicePath(fresh).c_str());
  return channels < 1 ? channels : -1;
}

RMstatus ReportScan(DvbPart& gui, int channels) {
  if (channels < 1) {
    gui.p_ShowMessageText(kCaption, "Cannot get any services!!", kMessageSeconds);
    return RM_ERROR;
  }
  char text[64];
  std::snprintf(text, sizeof text, "You get %d services", channels);
  gui.p_ShowMessageText(kCaption, text, kMessageSeconds);
  return RM_OK;
}

// Without the tuner device nothing is scanned.
RMstatus NoTuner(DvbPart& gui) {
  gui.p_ShowMessage(kMessageCaption, kMessageNoTuner, kMessageSeconds);
  return RM_ERROR;
}

}  // namespace

RMstatus DvbPart::ScanDVB(RMint32 bandwidth) {
  dvb_play_table = bandwidth == kAtsc ? 1 : 0;
  if (!TunerPresent()) return NoTuner(*this);
  const std::vector<std::string> scanner = ScannerFor(int(bandwidth));
  if (scanner.empty()) {
    p_ShowMessageText(kCaption, "Unknown digital TV!!", kMessageSeconds);
    return RM_ERROR;
  }
  p_ShowMessage_progress(kMessageCaption, kProgressScanning, 0);
  kv::RunOptions options;
  options.stdoutPath = NewTable();
  const kv::RunResult run = kv::Run(scanner, options);
  std::printf("ScanDVB() %s: %s\n", scanner[0].c_str(), run.status.Describe().c_str());
  const int channels = CommitNewTable();
  p_HideMessage_progress();
  return ReportScan(*this, channels);
}

RMstatus DvbPart::ScanDVB(const char* tableFile) {
  if (!TunerPresent()) return NoTuner(*this);
  if (!tableFile || !tableFile[0] || kv::LooksLikeOption(tableFile)) return RM_ERROR;
  p_ShowMessage_progress(kMessageCaption, kProgressScanning, 0);
  kv::RunOptions options;
  options.stdoutPath = kFileScanOutput;
  const kv::RunResult run = kv::Run({kFileScanner, "-t", "1", tableFile}, options);
  p_HideMessage_progress();
  std::printf("SCAN_DVB_COMMAND error number:%d\n", run.status.code);
  if (max_channel_num(kFileScanOutput) < 1) return ReportScan(*this, 0);
  const int channels = CopyFile(kFileScanOutput, NewTable()) ? CommitNewTable() : -1;
  return ReportScan(*this, channels);
}
