// A fake decoder and a fake controller for the picture model: pictures are
// numbers, the play list is a vector of paths, and every picture made,
// shown and freed is recorded. Shared by the model tests and its fuzzer.
#pragma once

#include <semaphore.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "base/player_host.h"
#include "player/picture_model.h"

namespace picturefake {

using Clock = std::chrono::steady_clock;

// What a path does in the fake decoder: "bad-*" is refused by the
// resolution check, "big-*" is refused by the bitmap reader but converts,
// "broken-*" neither opens nor converts, "nomem-*" fails init_picture,
// "odd-*" is refused by both scalers.
inline bool Starts(const std::string& path, const char* prefix) { return path.rfind(prefix, 0) == 0; }
// Cuts the directory off, so "/mnt/bad-1.jpg" becomes "bad-1.jpg" and the prefixes can be matched
// at the start. A path without a slash comes back whole.
inline std::string NameOf(const char* path) {
  const char* slash = std::strrchr(path, '/');
  return slash ? slash + 1 : path;
}

// One call of Display: the list position, the file name without its directory, and the moment it
// was recorded, from which the tests work out the slide period.
struct Shown {
  RMuint32 position;
  std::string path;
  Clock::time_point at;
};

// Stands in for decoder and scalers. A decoded picture is just a handle in alive_, so freeing
// twice, showing a freed picture or freeing the one on screen becomes a counter instead of a
// crash. mutex_ guards the handles and the shown list, because tests read them while the model
// runs.
class FakeOps final : public PictureOps {
 public:
  RMstatus OpenBitmap(pictureItem* item, const char* path) override {
    // Called before mutex_ is taken, here and in the other steps. The mutex is not recursive, so a
    // hook that asked for Alive() or ShownList() under the lock would hang.
    Step();
    const std::string name = NameOf(path);
    // Tests the path passed in, not the item's own. A "big-" item therefore fails with its own
    // file but opens when the model comes back with the converted one.
    if (name == NameOf(kTranscodedPicture)) {
      opens_converted++;
    } else if (Starts(name, "big-") || Starts(name, "broken-")) {
      return RM_ERROR;
    }
    // Mode 99 is a marker that OfferColourMode refuses. It is taken from the item's own path, so
    // it would survive a conversion.
    item->profile.colorMode = Starts(NameOf(item->path), "odd-") ? 99 : 1;
    // Any non-null pointer will do: CloseBitmap reads it as the sign that this item is open.
    item->bitmap.decoded = item;
    std::lock_guard<std::mutex> lock(mutex_);
    bitmaps_open++;
    return RM_OK;
  }
  RMstatus LoadPicture(pictureItem* item) override {
    Step();
    // Fails before a handle is given out, so the item has no picture to free.
    if (Starts(NameOf(item->path), "nomem-")) return RM_ERROR;
    std::lock_guard<std::mutex> lock(mutex_);
    // Handles count up from 1 and are not handed out again after a free, so a stale one is
    // recognised. 0 stands for no picture.
    item->picture = ++next_handle_;
    alive_.insert(item->picture);
    peak_alive = std::max<size_t>(peak_alive, alive_.size());
    return RM_OK;
  }
  void CloseBitmap(pictureItem* item) override {
    std::lock_guard<std::mutex> lock(mutex_);
    // Lowers the count only for an open bitmap, so closing an item twice, or one that failed to
    // open, does no harm.
    if (item->bitmap.decoded) bitmaps_open--;
    item->bitmap.decoded = nullptr;
  }
  void FreePicture(pictureItem* item) override {
    std::lock_guard<std::mutex> lock(mutex_);
    // erase returns 0 for an unknown handle. As 0 is never in the set, freeing an item that has no
    // picture counts as a double free too.
    if (!alive_.erase(item->picture)) double_frees++;
    if (item->picture == on_screen_) freed_on_screen++;
    item->picture = 0;
  }
  RMstatus SetUpRoute(process_data_ex* record) override {
    record->scalerA = 8;
    record->scalerB = 10;
    route_up = true;
    return RM_OK;
  }
  bool OfferColourMode(process_data_ex* record, pictureItem* item, RMuint32* scaler) override {
    Step();
    // Only the marker is refused; any other mode gets the route's first scaler.
    if (item->profile.colorMode == 99) return false;
    *scaler = record->scalerA;
    return true;
  }
  RMstatus Display(process_data_ex*, pictureItem* item, RMuint32) override {
    Step();
    std::lock_guard<std::mutex> lock(mutex_);
    // A freed handle is counted but still recorded as shown, so a test waiting in WaitShown goes
    // on and the error comes out in its final checks.
    if (!alive_.count(item->picture)) shown_freed++;
    on_screen_ = item->picture;
    shown_.push_back({item->position, NameOf(item->path), Clock::now()});
    changed_.notify_all();
    return RM_OK;
  }
  void TearDownRoute(process_data_ex*) override {
    std::lock_guard<std::mutex> lock(mutex_);
    // With nothing on screen any more, freeing the last shown picture after this is not counted as
    // freed_on_screen.
    on_screen_ = 0;
    route_up = false;
  }

  // Returns a copy, so a test can walk through it while the show continues.
  std::vector<Shown> ShownList() {
    std::lock_guard<std::mutex> lock(mutex_);
    return shown_;
  }
  size_t Alive() {
    std::lock_guard<std::mutex> lock(mutex_);
    return alive_.size();
  }
  // Waits until `n` pictures were shown (up to `limit`).
  bool WaitShown(size_t n, std::chrono::milliseconds limit = std::chrono::milliseconds(5000)) {
    std::unique_lock<std::mutex> lock(mutex_);
    // Counts all pictures since the object was made, not since this call: if n are already there
    // it returns at once. False means the limit ran out.
    return changed_.wait_for(lock, limit, [&] { return shown_.size() >= n; });
  }
  // Called at each step of decoding and showing (the stop tests stop there).
  std::function<void(int)> onStep;

  std::atomic<int> opens_converted{0};
  // These plain counters change under mutex_ but have no locked reader, so tests look at them
  // after the model has been stopped.
  int bitmaps_open = 0;
  size_t peak_alive = 0;
  int double_frees = 0, freed_on_screen = 0, shown_freed = 0;
  std::atomic<bool> route_up{false};

 private:
  // Numbers the steps from 1 across opening, loading, offering and displaying, then runs the hook
  // on the model's thread, before the step takes effect.
  void Step() {
    const int n = ++steps_;
    if (onStep) onStep(n);
  }
  std::mutex mutex_;
  std::condition_variable changed_;
  std::set<RMuint32> alive_;
  std::vector<Shown> shown_;
  RMuint32 next_handle_ = 0;
  RMuint32 on_screen_ = 0;
  std::atomic<int> steps_{0};
};

// Plays the controller: it serves the play list, answers the picture checks and notes what it is
// told. Values a test changes during a run are atomic, while the list and the vectors are changed
// under mutex_.
class FakeHost final : public RMplayerHost {
 public:
  explicit FakeHost(std::vector<std::string> paths) : paths_(std::move(paths)) {}
  RMstatus Notify(typeKelvaroMessage, void*) override { return RM_OK; }
  RMuint32 GetSlideShowState() const override { return state; }
  void kq_setSlideShow(RMuint32 s) override { state = s; }
  RMstatus GetFileParameters(typeKelvaroFileParameters*) override { return RM_ERROR; }
  void undisplay_bg() override {}

  RMuint32 SlideTime() override { return slideSeconds; }
  RMuint32 PictureListCount() override {
    std::lock_guard<std::mutex> lock(mutex_);
    return RMuint32(paths_.size());
  }
  RMstatus PictureListEntry(RMuint32 p, RMuint32* entry) override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (p >= paths_.size()) {
      // Reading past the end is refused and also counted, so a test can tell that the model kept
      // to the list's current count.
      outside_reads++;
      return RM_ERROR;
    }
    *entry = p + kEntryBase;
    return RM_OK;
  }
  RMuint32 PictureListPosition() override { return position; }
  void SetPictureListPosition(RMuint32 p) override { position = p; }
  RMstatus GetFilePath(RMuint32 entry, char* out, RMuint32 capacity) override {
    std::lock_guard<std::mutex> lock(mutex_);
    // With five paths, entries 100 to 104 are valid. An entry fetched before the list shrank can
    // be out of range here and is refused.
    if (entry < kEntryBase || entry - kEntryBase >= paths_.size()) return RM_ERROR;
    std::snprintf(out, capacity, "/mnt/%s", paths_[entry - kEntryBase].c_str());
    return RM_OK;
  }
  RMuint8 CheckPicture(const char* path) override {
    checked++;
    return Starts(NameOf(path), "bad-") ? 0 : 1;
  }
  RMstatus ConvertPicture(const char* path) override {
    const std::string name = NameOf(path);
    std::lock_guard<std::mutex> lock(mutex_);
    // Notes each attempt, failed ones included. No file is written: FakeOps knows the converted
    // picture by its name alone.
    converted.push_back(name);
    return Starts(name, "big-") ? RM_OK : RM_ERROR;
  }
  void PictureNotShown(const char* path) override {
    std::lock_guard<std::mutex> lock(mutex_);
    notShown.push_back(NameOf(path));
  }
  RMuint8 InfoShown() override { return infoShown; }
  void ShowPhotoInfo(const char* path, RMuint16, RMuint16, RMuint16, RMuint16) override {
    std::lock_guard<std::mutex> lock(mutex_);
    infos.push_back(NameOf(path));
  }
  // Keeps just the latest entry, which is enough to compare with the last picture shown.
  void FollowPictureRow(RMuint32 entry, const char*) override { followed = entry; }

  void SetPaths(std::vector<std::string> paths) {
    std::lock_guard<std::mutex> lock(mutex_);
    paths_ = std::move(paths);
  }
  std::vector<std::string> Converted() {
    std::lock_guard<std::mutex> lock(mutex_);
    return converted;
  }
  std::vector<std::string> NotShown() {
    std::lock_guard<std::mutex> lock(mutex_);
    return notShown;
  }

  // Keeps entries and positions apart: a position such as 3 passed by mistake as an entry is
  // refused by GetFilePath.
  static constexpr RMuint32 kEntryBase = 100;
  std::atomic<RMuint32> state{1};
  std::atomic<RMuint32> slideSeconds{5};
  std::atomic<RMuint32> position{0};
  std::atomic<RMuint8> infoShown{0};
  std::atomic<RMuint32> followed{0};
  std::atomic<int> checked{0}, outside_reads{0};
  std::vector<std::string> converted, infos, notShown;

 private:
  std::mutex mutex_;
  std::vector<std::string> paths_;
};

// The file player's side of a model run: the controls, the playback thread
// that runs the model, and the stop as SetState(STOP) does it.
class ModelRun {
 public:
  // The record points into this object and to the caller's host and ops, so the object has to stay
  // where it is and the other two must outlive the run.
  ModelRun(FakeHost* host, FakeOps* ops) {
    sem_init(&playbackSem, 0, 0);
    record.host = host;
    record.ops = ops;
    record.controls.playbackSem = &playbackSem;
    record.controls.pause = &pause;
    record.controls.requestMutex = &requestMutex;
    record.controls.request = &request;
    record.controls.requestWake = &requestWake;
    host_ = host;
  }
  ~ModelRun() {
    // The thread may be waiting on the semaphore, so it has to be joined before the semaphore is
    // destroyed.
    Stop();
    sem_destroy(&playbackSem);
  }
  void Start() {
    // May be called again after Stop. Calling it while a thread is still joinable would terminate
    // the program, as assigning over a running std::thread does.
    thread_ = std::thread([this] { picture_model_run(&record); });
  }
  // Ends the show: state 0, then the semaphore; joins the playback thread.
  void Stop() {
    // Makes a second Stop do nothing, so the destructor can follow an explicit one.
    if (!thread_.joinable()) return;
    // The state is set before the post, so that a thread woken by it finds 0. The other way round
    // it could wake, see the old state and wait again.
    host_->state = 0;
    sem_post(&playbackSem);
    thread_.join();
  }
  // The key filter's reset: a new state, then the semaphore.
  void Reset(RMuint32 state) {
    host_->state = state;
    sem_post(&playbackSem);
  }
  // As the file player's RequestPicture.
  void Ask(RMuint32 bits) {
    std::lock_guard<std::recursive_mutex> lock(requestMutex);
    // Bits add up until the model takes them, so two quick requests of the same kind become one.
    // Without a published wake semaphore the request simply stays in place.
    request |= bits;
    if (sem_t* wake = requestWake.load()) sem_post(wake);
  }
  size_t Queued() {
    // Takes the model's own list lock, as do the two functions below, so the lists can be looked
    // at in the middle of a run.
    std::lock_guard<std::recursive_mutex> lock(record.listMutex);
    return record.queue.size();
  }
  size_t Cached() {
    std::lock_guard<std::recursive_mutex> lock(record.listMutex);
    return record.cache.size();
  }
  std::vector<RMuint32> CachedPositions() {
    std::lock_guard<std::recursive_mutex> lock(record.listMutex);
    std::vector<RMuint32> out;
    for (pictureItem* item : record.cache) out.push_back(item->position);
    return out;
  }

  process_data_ex record;
  sem_t playbackSem{};
  std::atomic<RMuint8> pause{0};
  std::recursive_mutex requestMutex;
  RMuint32 request = 0;
  std::atomic<sem_t*> requestWake{nullptr};

 private:
  FakeHost* host_;
  std::thread thread_;
};

}  // namespace picturefake
