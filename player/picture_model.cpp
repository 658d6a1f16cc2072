// The picture model's core: waits, the queue, picture references, the
// route set-up and tear-down, and the runs of producer and consumer.
#include "player/picture_model.h"

#include <cerrno>
#include <cstdio>
#include <ctime>

#include "base/player_host.h"
#include "common/time_scale.h"

namespace {

constexpr RMuint64 kNanosPerMicro = 1000;
constexpr RMuint64 kNanosPerSecond = 1000000000;
constexpr PictureInfoArea kInfoArea = {100, 500, 800, 180};
// Semaphore counts at the start of a run.
constexpr unsigned kStopPosts = 2;  // one per thread

using Lock = std::lock_guard<std::recursive_mutex>;

// A signal handler can interrupt the wait, which then starts over; any other error ends it like a
// post.
void WaitPlaybackSem(sem_t* semaphore) {
  while (sem_wait(semaphore) != 0 && errno == EINTR) {
  }
}

}  // namespace

// ---- waits -------------------------------------------------------------

int picture_wait::sem_timedwait(sem_t* semaphore, RMuint32 seconds) {
  // Zero seconds means a single try without blocking: an empty semaphore gives EAGAIN at once.
  // Results are errno values, with 0 for a count taken.
  if (seconds == 0) {
    while (sem_trywait(semaphore) != 0) {
      if (errno != EINTR) return errno;
    }
    return 0;
  }
  timespec deadline{};
  // The clock must match the one given to sem_clockwait; being monotonic, the deadline does not
  // shift when the wall clock is set.
  clock_gettime(CLOCK_MONOTONIC, &deadline);
  const RMuint64 micros = kv::ScaledMicros(static_cast<RMuint64>(seconds) * kv::kMicrosPerSecond);
  // The nanoseconds must end below one second or the wait is refused. 900000000 plus 200000
  // microseconds makes 1100000000: one second is carried and 100000000 stays.
  RMuint64 nanos = static_cast<RMuint64>(deadline.tv_nsec) + (micros % kv::kMicrosPerSecond) * kNanosPerMicro;
  deadline.tv_sec += static_cast<time_t>(micros / kv::kMicrosPerSecond + nanos / kNanosPerSecond);
  deadline.tv_nsec = static_cast<long>(nanos % kNanosPerSecond);
  // The deadline is absolute, so retrying after a signal does not lengthen the wait.
  while (sem_clockwait(semaphore, CLOCK_MONOTONIC, &deadline) != 0) {
    if (errno != EINTR) return errno;
  }
  return 0;
}

// True means one count of space has been taken, which do_pull gives back when a picture leaves the
// queue.
bool should_push(process_data_ex* record, RMuint32 seconds) {
  return picture_wait::sem_timedwait(&record->space, seconds) == 0;
}

bool should_pull(process_data_ex* record, RMuint32 seconds) {
  // Tested before the semaphore, so a pause does not use up the count of a picture that stays
  // queued.
  if (record->controls.pause && record->controls.pause->load()) return false;
  return picture_wait::sem_timedwait(&record->picture, seconds) == 0;
}

bool should_exit(process_data_ex* record, RMuint32 seconds) {
  if (picture_wait::sem_timedwait(&record->stop, seconds) != 0) return false;
  // In state 2 a request posts the same semaphore, so a taken count alone is no stop; the byte
  // decides.
  return record->stopByte.load() != 0;
}

// ---- queue and references ----------------------------------------------

void do_push(process_data_ex* record, pictureItem* item) {
  {
    Lock lock(record->listMutex);
    record->queue.push_back(item);
  }
  // Posted after the item is in the queue, so a consumer woken by it finds the picture there.
  sem_post(&record->picture);
}

// Leaves space unposted, which suits emptying the queue at the end of a run.
bool do_pull_without_push(process_data_ex* record, pictureItem** item) {
  Lock lock(record->listMutex);
  if (record->queue.empty()) return false;
  *item = record->queue.front();
  record->queue.pop_front();
  return true;
}

bool do_pull(process_data_ex* record, pictureItem** item) {
  if (!do_pull_without_push(record, item)) return false;
  sem_post(&record->space);
  return true;
}

pictureItem* picture_new(process_data_ex* record) {
  // Paired with freed in picture_release, so the difference is the number of items from here still
  // alive.
  record->made++;
  return new pictureItem();
}

void picture_ref(pictureItem* item) {
  if (item) item->refs.fetch_add(1);
}

void picture_release(process_data_ex* record, pictureItem* item) {
  // fetch_sub returns the count before the drop: 2 means another holder remains, 1 means this was
  // the last and the item goes.
  if (!item || item->refs.fetch_sub(1) != 1) return;
  if (item->picture) record->ops->FreePicture(item);
  record->freed++;
  delete item;
}

RMuint32 picture_count(process_data_ex* record) { return record->host ? record->host->PictureListCount() : 0; }

// ---- set-up and tear-down ----------------------------------------------

RMstatus do_init(process_data_ex* record) {
  record->stopByte = 0;
  record->infoArea = kInfoArea;
  const RMuint32 route = record->description.route;
  if (route == 2 || route == 3) return RM_ERROR;
  record->ops->SetUpRoute(record);
  return RM_OK;
}

RMstatus do_uninit(process_data_ex* record) {
  record->ops->TearDownRoute(record);
  pictureItem* shown = nullptr;
  {
    // The pointer is taken under the lock but released outside it, so freeing the picture does not
    // hold up users of the list.
    Lock lock(record->listMutex);
    shown = record->shown;
    record->shown = nullptr;
  }
  // Off the screen now: the screen's reference goes.
  picture_release(record, shown);
  return RM_OK;
}

// ---- runs --------------------------------------------------------------

namespace {

struct RunThreads {
  pthread_t producer{}, consumer{};
  // Only a thread that really started may be joined, and a pthread_t has no portable empty value,
  // hence the flags.
  bool hasProducer = false, hasConsumer = false;
};

void InitSemaphores(process_data_ex* record) {
  // Space starts at the queue's capacity and picture at 0: the producer can run ahead by
  // kPicturesWaiting items, and the consumer waits for the first push.
  sem_init(&record->space, 0, kPicturesWaiting);
  sem_init(&record->picture, 0, 0);
  sem_init(&record->stop, 0, 0);
}

void DestroySemaphores(process_data_ex* record) {
  sem_destroy(&record->space);
  sem_destroy(&record->picture);
  sem_destroy(&record->stop);
}

// A request reaches the state-2 producer at once through the stop semaphore.
void SetRequestWake(process_data_ex* record, sem_t* wake) {
  if (!record->controls.requestWake || !record->controls.requestMutex) return;
  Lock lock(*record->controls.requestMutex);
  record->controls.requestWake->store(wake);
}

RunThreads StartThreads(process_data_ex* record, RMuint32 state) {
  RunThreads threads;
  void* (*producer)(void*) = state == 1 ? push_process : push_process_2;
  void* (*consumer)(void*) = state == 1 ? pull_process : pull_process_2;
  // If only one thread starts, the run still goes on with it and StopThreads joins just that one.
  threads.hasProducer = pthread_create(&threads.producer, nullptr, producer, record) == 0;
  threads.hasConsumer = pthread_create(&threads.consumer, nullptr, consumer, record) == 0;
  if (threads.hasProducer) pthread_setname_np(threads.producer, "PicturePush");
  if (threads.hasConsumer) pthread_setname_np(threads.consumer, "PicturePull");
  if (!threads.hasProducer || !threads.hasConsumer) std::printf("push/pull thread creation failed\n");
  return threads;
}

void StopThreads(process_data_ex* record, RunThreads* threads, RMuint32 state) {
  // Set before the posts, so a thread woken by one finds the byte in should_exit.
  record->stopByte = 1;
  for (unsigned i = 0; i < kStopPosts; ++i) sem_post(&record->stop);
  // The state-2 consumer waits for pictures only.
  if (state == 2) sem_post(&record->picture);
  if (threads->hasProducer) pthread_join(threads->producer, nullptr);
  if (threads->hasConsumer) pthread_join(threads->consumer, nullptr);
}

void ReleaseQueued(process_data_ex* record) {
  pictureItem* item = nullptr;
  while (do_pull_without_push(record, &item)) picture_release(record, item);
}

// One run, from fresh semaphores to their destruction, lasting until playbackSem is posted. States
// other than 1 and 2 start no threads and just wait.
void RunOnce(process_data_ex* record, RMuint32 state) {
  if (record->controls.pause) *record->controls.pause = 0;
  if (record->controls.requestMutex && record->controls.request) {
    Lock lock(*record->controls.requestMutex);
    *record->controls.request = 0;
  }
  InitSemaphores(record);
  record->stopByte = 0;
  RunThreads threads;
  if (state == 1 || state == 2) {
    // The semaphore must be initialised before its address is published here.
    if (state == 2) SetRequestWake(record, &record->stop);
    threads = StartThreads(record, state);
  }
  WaitPlaybackSem(record->controls.playbackSem);
  // Withdrawn before the semaphore is destroyed, so a later request finds null instead of a dead
  // semaphore.
  SetRequestWake(record, nullptr);
  StopThreads(record, &threads, state);
  // Both threads are joined by now, so what is left in the queue has no other taker and its
  // references are dropped here.
  ReleaseQueued(record);
  DestroySemaphores(record);
}

}  // namespace

RMint32 picture_model_run(process_data_ex* record) {
  if (do_init(record) != RM_OK) std::printf("Cannot set up the picture route\n");
  // The state is read afresh for each run, and 0 or a missing host ends the loop; the route is
  // torn down once, after the last run.
  RMuint32 state = 0;
  while (record->host && (state = record->host->GetSlideShowState()) != 0) RunOnce(record, state);
  do_uninit(record);
  return 0;
}
