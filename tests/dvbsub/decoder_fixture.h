// A decoder fed PES data fields straight through its payload callback, its
// records collected; every test ends with no live block.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "host_memory.h"
#include "host_records.h"
#include "rmdvbsubs.h"
#include "rmvdemux.h"
#include "stream_builder.h"

namespace dvbsub_test {

// The payload callback and the exports, from the linked objects or the
// loaded library.
struct Api {
  RMstatus (*Open)(const RMDVBSubsParams*, RMDVBSubsHandle*);
  RMstatus (*RegisterCallback)(RMDVBSubsHandle, RMDVBSubsCallback, void*);
  RMstatus (*SendData)(RMDVBSubsHandle, RMuint8*, RMuint32, RMuint32);
  RMstatus (*FlushAll)(RMDVBSubsHandle);
  RMstatus (*Close)(RMDVBSubsHandle);
  void (*Payload)(const RMuint8*, RMuint32, RMuint64, RMuint32, RMuint32, RMuint32, RMuint32, void*);
};

class Decoder {
 public:
  Decoder(const Api& api, unsigned pageA = 1, unsigned pageB = 2, unsigned colourForm = 0,
          unsigned demuxType = RM_VDEMUX_TYPE_TS188)
      : api_(api) {
    RMDVBSubsParams p = {demuxType, (RMuint16)pageA, (RMuint16)pageB, colourForm};
    status_ = api_.Open(&p, &handle_);
    if (handle_) api_.RegisterCallback(handle_, dvbsub_host::Collector::Callback, &collector_);
  }
  ~Decoder() {
    if (handle_) api_.Close(handle_);
  }
  Decoder(const Decoder&) = delete;
  Decoder& operator=(const Decoder&) = delete;

  // Which pieces of a PES carry its time stamp: the first (a demultiplexer
  // that marks the PES start), every one (one that repeats it), or none.
  enum class Stamp { First, Every, None };

  // One PES data field, cut into pieces of `piece` bytes (0: whole).
  void Feed(const Bytes& field, std::uint64_t pts = 0, std::size_t piece = 0, Stamp stamp = Stamp::First) {
    std::size_t pos = 0;
    bool first = true;
    do {
      std::size_t n = piece && piece < field.size() - pos ? piece : field.size() - pos;
      bool stamped = stamp == Stamp::Every || (stamp == Stamp::First && first);
      api_.Payload(field.data() + pos, (RMuint32)n, pts, stamped ? 1 : 0, RM_VDEMUX_KIND_PRIVATE, 0xBD, 0, handle_);
      pos += n;
      first = false;
    } while (pos < field.size());
  }
  RMstatus Send(Bytes data) { return api_.SendData(handle_, data.data(), (RMuint32)data.size(), 0); }

  RMstatus status() const { return status_; }
  RMDVBSubsHandle handle() const { return handle_; }
  dvbsub_host::Collector& collector() { return collector_; }
  std::vector<dvbsub_host::Record>& records() { return collector_.records; }

 private:
  const Api& api_;
  RMstatus status_ = 0;
  RMDVBSubsHandle handle_ = nullptr;
  dvbsub_host::Collector collector_;
};

// Checks at the end of each test that every block was freed.
class NoLeakTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dvbsub_host::ResetMemoryFaults();
    live_ = dvbsub_host::Memory().liveBlocks;
  }
  void TearDown() override {
    dvbsub_host::ResetMemoryFaults();
    EXPECT_EQ(dvbsub_host::Memory().liveBlocks, live_) << "blocks left live";
  }
  std::int64_t live_ = 0;
};

// Runs `f` with standard output captured; answers the text.
template <typename F>
std::string CaptureOutput(F f) {
  ::testing::internal::CaptureStdout();
  f();
  fflush(stdout);
  return ::testing::internal::GetCapturedStdout();
}

inline int CountLines(const std::string& s) {
  int n = 0;
  for (char c : s) n += c == '\n';
  return n;
}

}  // namespace dvbsub_test
