// The picture model over a fake decoder, driven by the input: the list's
// count, kinds of bad pictures, start position and state, then requests,
// pauses, restarts and waits until the stop. Each picture must be freed
// once, nothing left, at most 3 waiting in an automatic show and at most 3
// cached in a stepped one.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/time_scale.h"
#include "picture_model_fakes.h"

namespace {

using namespace picturefake;

const char* const kKinds[] = {"", "", "bad-", "big-", "broken-", "nomem-", "odd-"};
constexpr size_t kMaxPictures = 7;
constexpr size_t kMaxActions = 24;

struct Input {
  const uint8_t* data;
  size_t size;
  size_t at = 0;
  uint8_t Next() { return at < size ? data[at++] : 0; }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("SIM_TIME_SCALE", "0.001", 1);
  kv::ReloadTimeScale();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input in{data, size};
  const size_t count = in.Next() % (kMaxPictures + 1);
  std::vector<std::string> paths;
  for (size_t i = 0; i < count; ++i) {
    paths.push_back(std::string(kKinds[in.Next() % (sizeof kKinds / sizeof *kKinds)]) + "p" + std::to_string(i) + ".jpg");
  }
  FakeOps ops;
  FakeHost host(paths);
  host.position = in.Next();
  host.state = 1 + in.Next() % 2;
  host.slideSeconds = in.Next() % 3;
  ModelRun run(&host, &ops);
  ops.onStep = [&](int) {
    std::lock_guard<std::recursive_mutex> lock(run.record.listMutex);
    if (run.record.queue.size() > kPicturesWaiting && host.state == 1) std::abort();
    if (run.record.cache.size() > kPictureCache) std::abort();
  };
  run.Start();
  for (size_t i = 0; i < kMaxActions && in.at < in.size; ++i) {
    const uint8_t action = in.Next();
    switch (action % 6) {
      case 0: run.Ask(kSlideRequestNext); break;
      case 1: run.Ask(kSlideRequestPrevious); break;
      case 2: run.Ask(kSlideRequestNext | kSlideRequestPrevious); break;
      case 3: run.pause = run.pause ? 0 : 1; break;
      case 4: run.Reset(1 + (action >> 3) % 2); break;
      default: std::this_thread::sleep_for(std::chrono::microseconds(100 * (action >> 3))); break;
    }
  }
  run.Stop();
  if (ops.Alive() != 0 || ops.double_frees != 0 || ops.shown_freed != 0 || ops.bitmaps_open != 0) std::abort();
  if (run.record.made.load() != run.record.freed.load()) std::abort();
  return 0;
}
