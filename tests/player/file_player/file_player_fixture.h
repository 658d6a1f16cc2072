// The file player's run fixture: a device tree with the firmware stand-ins,
// a decoder over the simulated chip, a recording controller and the player.
#pragma once

#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "player_test_support.h"
#include "player/em86xx_decoder.h"
#include "player/file_player.h"
#include "player_test_support.h"
#include "sim/sim_core.h"
#include "sim/sim_dcc.h"
#include "sim/sim_rua.h"

namespace fileplayertest {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The condition is tested before the clock, so it runs at least once. It may also do work:
// PassUntil runs a main-loop pass in it. The steady clock keeps the limit unaffected by changes to
// the system time.
inline bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit = 10s) {
  const auto end = Clock::now() + limit;
  while (!done()) {
    if (Clock::now() > end) return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

inline bool Has(const std::vector<RMuint32>& ids, RMuint32 id) {
  for (RMuint32 i : ids) {
    if (i == id) return true;
  }
  return false;
}

// The test thread plays the main loop: playback runs on the player's own thread, while ProcessData
// runs only when a test calls it, usually through PassUntil.
class FilePlayerRun : public testing::Test {
 protected:
  void SetUp() override {
    tree_.reset(new playertest::DeviceTree("0.2"));
    tree_->Write("/m/pic.jpg", ReadFile(std::string(KV_DETECT_HANDMADE_DIR) + "/base.jpg"));
    // The simulations are reset before the decoder and player are built on them, so nothing
    // counted by an earlier test is left.
    sim_rua_reset();
    sim_dcc_reset();
    InitContext(&ctx_);
    ctx_.playerHost = &gui_;
    playertest::Stdout([&] { decoder_.reset(new RMem86xxDecoder(&ctx_, 1)); });
    ctx_.decoder = decoder_.get();
    playertest::Stdout([&] { player_.reset(new RMfilePlayer(&ctx_)); });
    ctx_.player = player_.get();
    // The media kind is a global that outlives a test. Notices are cleared last, so those sent
    // during construction do not show up in a test's expectations.
    p_media_type = 0;
    playertest::ClearNotices();
  }
  void TearDown() override {
    // The player goes before the decoder because deleting it ends and joins a run that may still
    // be using the decoder.
    Delete();
    ctx_.decoder = nullptr;
    playertest::Stdout([&] { decoder_.reset(); });
    tree_.reset();
  }
  // The context lets go of the player before it is destroyed, so the hooks cannot find it half
  // gone. Tests may call this themselves; the second call from TearDown then resets an empty
  // pointer, which does nothing.
  void Delete() {
    ctx_.player = nullptr;
    playertest::Stdout([&] { player_.reset(); });
  }
  // The kind travels in the global, so it must be set before the call. Open takes a writable
  // string, hence the terminated copy, which lives only until this function returns.
  RMstatus Open(const std::string& path, RMint32 kind, std::string* out = nullptr) {
    p_media_type = kind;
    std::vector<char> buffer(path.begin(), path.end());
    buffer.push_back(0);
    RMstatus r = RM_OK;
    std::string o = playertest::Stdout([&] { r = player_->Open(buffer.data()); });
    if (out) *out = o;
    return r;
  }
  // Main-loop passes until the player is in `state` again.
  bool PassUntil(typeMediaPlayerSate state) {
    // A pass comes before each look at the state, so at least one pass runs even when the player
    // is already in the wanted state.
    const bool reached = WaitFor([&] {
      playertest::Stdout([&] { player_->ProcessData(); });
      return player_->GetState() == state;
    });
    if (!reached) {
      // A timeout fails the test here as well as returning false, with the flags, queue length and
      // thread count that tell a stuck stop from a stuck run.
      ADD_FAILURE() << "state " << player_->GetState() << ", stop pending " << int(player_->m_stopPending)
                    << ", end of stream " << int(player_->m_endOfStream.load()) << ", letters "
                    << RMGetCountCoreQueue(remote_cmd_queue.load()) << ", PlaybackThread "
                    << playertest::ThreadsNamed("PlaybackThread", 0);
    }
    return reached;
  }
  // No passes are run here: the playback side reports PLAY without them.
  bool Playing() {
    return WaitFor([&] { return player_->GetState() == MEDIA_PLAYER_PLAY; });
  }
  RMstatus Do(const std::function<RMstatus()>& fn) {
    RMstatus r = RM_OK;
    playertest::Stdout([&] { r = fn(); });
    return r;
  }
  // States come in the order they were announced since the notices were last cleared, so a test
  // can check the whole path and not just the final state.
  std::vector<RMuint32> States() {
    std::vector<RMuint32> states;
    for (const playertest::Notice& n : playertest::Notices()) {
      if (n.message == KELVARO_MESSAGE_PLAYER_STATE) states.push_back(n.state);
    }
    return states;
  }
  // The external player's commands, without its status polls.
  std::vector<std::string> Commands() {
    std::vector<std::string> out;
    // Lines that begin with "X" are the status polls. Their number depends on timing, so they
    // would make exact comparisons fail.
    for (const std::string& line : sdktest::ReadLines(tree_->Path("/tmp/test_rmfp-commands.log"))) {
      if (line.compare(0, 1, "X") != 0) out.push_back(line);
    }
    return out;
  }

  // Members are destroyed in reverse order, so the player would go before the decoder, the host
  // and the context it was given.
  std::unique_ptr<playertest::DeviceTree> tree_;
  typeKelvaroContext ctx_{};
  playertest::HostDouble gui_;
  std::unique_ptr<RMem86xxDecoder> decoder_;
  std::unique_ptr<RMfilePlayer> player_;
};

}  // namespace fileplayertest
