// State 2 of the picture model: the user steps. The producer keeps a cache
// of at most 3 decoded pictures, the one shown and its neighbours (next at
// the front, previous at the back), and hands the current one to the
// consumer, which shows it. The cache owns its pictures; a hand-over and
// the screen hold references of their own.
#include <cstdio>

#include "base/player_host.h"
#include "common/time_scale.h"
#include "player/picture_model.h"

namespace {

using Lock = std::lock_guard<std::recursive_mutex>;

constexpr RMuint32 kPollSeconds = 1;
constexpr RMuint64 kPausePollMicros = 1000000;

enum Direction { kNext = 1, kPrevious = -1 };

struct Walk {
  const char* name;       // "NEXT" / "PREV"
  const char* exists;     // the neighbour is cached
  const char* missing;    // it is not
};

constexpr Walk kWalkNext = {"NEXT", "\t\texist next\n", "\t\tno next\n"};
constexpr Walk kWalkPrevious = {"PREV", "\t\texist prev\n", "\t\tno prev\n"};

const Walk& WalkOf(Direction d) { return d == kNext ? kWalkNext : kWalkPrevious; }

RMuint32 Step(RMuint32 position, Direction d, RMuint32 count) {
  return d == kNext ? (position + 1) % count : (position + count - 1) % count;
}

pictureItem* Cached(process_data_ex* record, RMuint32 position) {
  Lock lock(record->listMutex);
  for (pictureItem* item : record->cache) {
    if (item->position == position) return item;
  }
  return nullptr;
}

// A neighbour goes to the front (next) or the back (previous); the first
// picture of a show goes in without a word.
void Cache(process_data_ex* record, pictureItem* item, Direction d, bool quiet) {
  Lock lock(record->listMutex);
  if (d == kNext) {
    record->cache.push_front(item);
  } else {
    record->cache.push_back(item);
  }
  if (!quiet) std::printf(d == kNext ? "\t\tpush_front\n" : "\t\tpush_back\n");
}

// Pictures outside the shown one and its two neighbours leave the cache.
void Evict(process_data_ex* record, RMuint32 current, RMuint32 count) {
  std::deque<pictureItem*> dropped;
  {
    Lock lock(record->listMutex);
    std::deque<pictureItem*> kept;
    for (pictureItem* item : record->cache) {
      const RMuint32 p = item->position;
      const bool near = p == current || p == Step(current, kNext, count) || p == Step(current, kPrevious, count);
      (near ? kept : dropped).push_back(item);
    }
    record->cache.swap(kept);
  }
  for (pictureItem* item : dropped) picture_release(record, item);
}

void HandOver(process_data_ex* record, pictureItem* item) {
  picture_ref(item);
  do_push(record, item);
}

// The picture at `position` or, when it is bad, the first good one further
// in direction `d` (at most the whole list); cached pictures are taken as
// they are. Null when none is good or the model stops. `position` becomes
// the found picture's.
pictureItem* FindGood(process_data_ex* record, RMuint32* position, Direction d, RMuint32 count, bool quiet) {
  if (pictureItem* cached = Cached(record, *position)) return cached;
  for (RMuint32 tried = 0; tried < count && !record->stopByte; ++tried) {
    if (pictureItem* item = decode_picture(record, *position)) {
      Cache(record, item, d, quiet);
      return item;
    }
    *position = Step(*position, d, count);
    std::printf("\t\tERR_%s: %ld\n", WalkOf(d).name, static_cast<long>(*position));
    if (pictureItem* cached = Cached(record, *position)) {
      std::printf("\t\tERR_%s already exist\n", WalkOf(d).name);
      return cached;
    }
  }
  return nullptr;
}

// Decodes the neighbour of `current` in direction `d` into the cache.
void Prefetch(process_data_ex* record, RMuint32 current, Direction d, RMuint32 count, const char* cachedText) {
  const RMuint32 p = Step(current, d, count);
  std::printf("\t\tGET_%s: %ld\n", WalkOf(d).name, static_cast<long>(p));
  if (Cached(record, p)) {
    std::printf("%s", cachedText);
    return;
  }
  if (pictureItem* item = decode_picture(record, p)) Cache(record, item, d, false);
}

// The first picture and its neighbours.
bool Start(process_data_ex* record, RMuint32* current) {
  const RMuint32 count = picture_count(record);
  if (count == 0) return false;
  *current = record->host->PictureListPosition() % count;
  pictureItem* item = FindGood(record, current, kNext, count, true);
  if (!item) return false;
  std::printf("\t\t%ld %s\n", static_cast<long>(*current), item->path);
  HandOver(record, item);
  Prefetch(record, *current, kNext, count, "\t\tGET_NEXT already found\n");
  Prefetch(record, *current, kPrevious, count, "\t\tGET_PREV already found\n");
  return true;
}

void Move(process_data_ex* record, RMuint32* current, Direction d) {
  const RMuint32 count = picture_count(record);
  if (count == 0) return;
  RMuint32 target = Step(*current % count, d, count);
  std::printf("%s", Cached(record, target) ? WalkOf(d).exists : WalkOf(d).missing);
  pictureItem* item = FindGood(record, &target, d, count, false);
  if (!item) return;
  *current = target;
  HandOver(record, item);
  Evict(record, target, count);
  Prefetch(record, target, d, count, "\t\talready in list\n");
}

// Previous wins over next; both bits are cleared.
RMuint32 TakeRequest(process_data_ex* record) {
  if (!record->controls.requestMutex || !record->controls.request) return 0;
  Lock lock(*record->controls.requestMutex);
  const RMuint32 request = *record->controls.request;
  *record->controls.request = 0;
  if (request & kSlideRequestPrevious) return kSlideRequestPrevious;
  return request & kSlideRequestNext;
}

void ReleaseCache(process_data_ex* record) {
  std::deque<pictureItem*> cache;
  {
    Lock lock(record->listMutex);
    cache.swap(record->cache);
  }
  for (pictureItem* item : cache) picture_release(record, item);
}

}  // namespace

void* push_process_2(void* argument) {
  process_data_ex* record = static_cast<process_data_ex*>(argument);
  RMuint32 current = 0;
  RMuint32 triedCount = picture_count(record);
  bool started = Start(record, &current);
  while (!should_exit(record, kPollSeconds)) {
    // An empty list (or one of bad pictures only) shows nothing; a list of
    // another length is tried again.
    if (!started) {
      const RMuint32 count = picture_count(record);
      if (count != triedCount) {
        triedCount = count;
        started = Start(record, &current);
      }
      continue;
    }
    const RMuint32 request = TakeRequest(record);
    if (request == kSlideRequestPrevious) Move(record, &current, kPrevious);
    if (request == kSlideRequestNext) Move(record, &current, kNext);
  }
  // The screen's reference keeps the shown picture for do_uninit.
  ReleaseCache(record);
  return nullptr;
}

void* pull_process_2(void* argument) {
  process_data_ex* record = static_cast<process_data_ex*>(argument);
  while (!record->stopByte) {
    if (record->controls.pause && record->controls.pause->load()) {
      kv::SleepNominalMicros(kPausePollMicros);
      continue;
    }
    if (picture_wait::sem_timedwait(&record->picture, kPollSeconds) != 0) continue;
    pictureItem* item = nullptr;
    if (record->stopByte || !do_pull_without_push(record, &item)) continue;
    show_picture(record, item);
    picture_release(record, item);
  }
  return nullptr;
}
