// Decoding a picture of the play list into chip picture memory, and putting
// a decoded picture on screen; shared by both states of the model.
#include <unistd.h>

#include <cstdio>

#include "base/player_host.h"
#include "common/device_path.h"
#include "player/decoder_iface.h"
#include "player/picture_model.h"

namespace {

using Lock = std::lock_guard<std::recursive_mutex>;

// The profile word the description's override replaces.
constexpr size_t kOverrideWord = 5;

void RemoveTranscoded() { ::unlink(kv::DevicePath(kTranscodedPicture).c_str()); }

void ApplyOverride(pictureItem* item, RMuint32 word) {
  if (word == 0) return;
  RMuint32* words = reinterpret_cast<RMuint32*>(&item->profile);
  static_assert(sizeof(DCCOSDProfile) > kOverrideWord * sizeof(RMuint32), "profile too small");
  words[kOverrideWord] = word;
}

}  // namespace

pictureItem* decode_picture(process_data_ex* record, RMuint32 position) {
  const RMuint32 count = picture_count(record);
  if (count == 0) return nullptr;
  const RMuint32 p = position % count;
  RMuint32 entry = 0;
  pictureItem* item = picture_new(record);
  item->position = p;
  bool good = record->host->PictureListEntry(p, &entry) == RM_OK &&
              record->host->GetFilePath(entry, item->path, sizeof item->path) == RM_OK;
  item->entry = entry;
  item->bitmap.format = 7;
  item->request = RMbitmapRequest{record->description.alpha, record->request, record->description.word1};
  if (good && !record->host->CheckPicture(item->path)) {
    std::printf("\t\tcheckpicresolution failed\n");
    good = false;
  }
  bool opened = false;
  if (good) {
    opened = record->ops->OpenBitmap(item, item->path) == RM_OK;
    if (!opened && record->host->ConvertPicture(item->path) != RM_OK) {
      std::printf("\t\tt_PicSoftTranscode failed\n");
      good = false;
    } else if (!opened) {
      const RMstatus status = record->ops->OpenBitmap(item, kTranscodedPicture);
      opened = status == RM_OK;
      if (!opened) {
        std::printf("\t\tRMOpenBitmapFile failed: %d if=%s f=%s\n", static_cast<int>(status), item->path,
                    kTranscodedPicture);
        good = false;
      }
    }
  }
  if (opened) {
    ApplyOverride(item, record->description.profileOverride);
    if (record->ops->LoadPicture(item) != RM_OK) {
      std::printf("\t\tinit_picture failed\n");
      good = false;
    }
    record->ops->CloseBitmap(item);
  }
  // Also when nothing was converted: no conversion outlives its picture.
  RemoveTranscoded();
  if (good) return item;
  std::printf("\t\tcurrent: %ld is a bad picture (too large)\n", static_cast<long>(p));
  if (item->path[0]) record->host->PictureNotShown(item->path);
  picture_release(record, item);
  return nullptr;
}

namespace {

// The picture on its scaler under the list lock; false when no scaler takes
// it or the display fails.
bool PutOnScreen(process_data_ex* record, pictureItem* item) {
  Lock lock(record->listMutex);
  RMuint32 scaler = 0;
  if (!record->ops->OfferColourMode(record, item, &scaler)) return false;
  if (RMdecoderIface* decoder = record->decoder) {
    decoder->SetCurrentScaler(scaler);
    RMTvTypes type{};
    EMhwlibScalingMode mode{};
    if (decoder->GetTVType(&type, &mode) == RM_OK) decoder->SetTVType(type, mode);
  }
  if (record->ops->Display(record, item, scaler) != RM_OK) return false;
  // The screen holds a reference of its own; the picture shown before is
  // off the screen now.
  picture_ref(item);
  pictureItem* before = record->shown;
  record->shown = item;
  picture_release(record, before);
  return true;
}

}  // namespace

bool show_picture(process_data_ex* record, pictureItem* item) {
  RMplayerHost* host = record->host;
  // Told outside the list lock: the controller draws under its display lock.
  if (!PutOnScreen(record, item)) {
    host->PictureNotShown(item->path);
    return false;
  }
  host->SetPictureListPosition(item->position);
  if (host->InfoShown()) {
    const PictureInfoArea& a = record->infoArea;
    host->ShowPhotoInfo(item->path, a.x, a.y, a.width, a.height);
  }
  host->FollowPictureRow(item->entry, item->path);
  return true;
}
