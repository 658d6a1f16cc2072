// State 1 of the picture model: the producer decodes the play list from its
// position on into the queue (at most 3 waiting), the consumer shows one
// picture per slide time.
#include "base/player_host.h"
#include "player/picture_model.h"

namespace {

constexpr RMuint32 kPollSeconds = 1;

}  // namespace

void* push_process(void* argument) {
  process_data_ex* record = static_cast<process_data_ex*>(argument);
  RMuint32 next = record->host->PictureListPosition();
  for (;;) {
    if (!should_push(record, 0)) {
      if (should_exit(record, kPollSeconds)) break;
      continue;
    }
    // An empty list: nothing to decode; the place is returned and the stop awaited.
    const RMuint32 count = picture_count(record);
    pictureItem* item = nullptr;
    if (count != 0) {
      const RMuint32 p = next % count;
      next = p + 1;
      item = decode_picture(record, p);
    }
    if (item) {
      do_push(record, item);
    } else {
      sem_post(&record->space);
    }
    if (should_exit(record, kPollSeconds)) break;
  }
  return nullptr;
}

void* pull_process(void* argument) {
  process_data_ex* record = static_cast<process_data_ex*>(argument);
  for (;;) {
    pictureItem* item = nullptr;
    if (should_pull(record, 0) && do_pull(record, &item)) {
      // A picture no scaler takes is skipped at once; the queue's reference goes.
      const bool shown = show_picture(record, item);
      picture_release(record, item);
      if (shown && should_exit(record, record->host->SlideTime())) break;
    } else if (should_exit(record, kPollSeconds)) {
      break;
    }
  }
  return nullptr;
}
