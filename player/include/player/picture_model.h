// The push/pull picture model of a slide show: a producer thread decodes
// pictures of the controller's play list ahead of time into chip picture
// memory, a consumer thread puts them on screen through one of two scalers.
// State 1 advances by itself every slide time (at most 3 decoded pictures
// wait); state 2 is stepped by the user over a cache of at most 3 pictures
// (the one shown and its neighbours).
//
// The chip work goes through PictureOps, so the model runs over a fake
// decoder in tests; picture_model_sdk.cpp binds it to the chip.
#pragma once

#include <pthread.h>
#include <semaphore.h>

#include <atomic>
#include <cstddef>
#include <deque>
#include <list>
#include <memory>
#include <mutex>

#include "dcc.h"
#include "rmbitmap.h"
#include "rmdef.h"
#include "rmfilestream.h"
#include "rmsampleplayer.h"

class RMplayerHost;
class RMdecoderIface;
class RMfilePlayer;

// Request bits of the file player's m_slideRequest.
constexpr RMuint32 kSlideRequestNext = 0x10;
constexpr RMuint32 kSlideRequestPrevious = 0x20;

// Pictures waiting decoded in state 1; pictures cached in state 2.
constexpr RMuint32 kPicturesWaiting = 3;
constexpr RMuint32 kPictureCache = 3;

constexpr size_t kPicturePathSize = 1024;
constexpr RMuint32 kPaletteEntries = 256;
// The file a refused picture is converted into.
constexpr const char* kTranscodedPicture = "/tmp/pic_transcode.jpg";

// What the model takes of the picture description of the run: the fields
// the scalers and the bitmap reader use.
struct PictureDescription {
  RMuint8 alpha = 255;          // colour-key/alpha byte
  RMuint32 route = 0;           // 0 through the mixer; 2 and 3 refused
  rfp_window inputWindow{};     // the SDK default window
  rfp_window outputWindow{};
  RMuint32 word1 = 1;           // handed to the bitmap reader
  RMuint32 profileOverride = 0; // replaces the profile's sixth word when not 0
  RMuint32 nonLinear[2] = {0, 0};
  RMuint32 blackStrip[2] = {4096, 4096};
  RMuint32 cutStrip[2] = {4096, 4096};
  RMuint32 mixerLock = 0;
};

// One decoded picture (one heap block, zeroed). Owned by whoever holds a
// reference: the state-1 queue, the state-2 cache, the screen; the last
// release frees its chip memory and the block.
struct pictureItem {
  RMuint32 entry = 0;     // browse-entry number
  RMuint32 position = 0;  // play-list position
  char path[kPicturePathSize] = {};
  RMbitmapFile bitmap{};
  RMbitmapRequest request{};
  DCCOSDProfile profile{};
  RMuint32 picture = 0;
  RMuint32 lumaAddress = 0, lumaSize = 0;
  RMuint32 chromaAddress = 0, chromaSize = 0;
  RMuint32 paletteOwner = 0;
  RMuint32 palette[kPaletteEntries] = {};
  RMuint32 paletteBytes = 0;
  std::atomic<int> refs{1};
};

struct process_data_ex;

// The chip work of the model. Every call but the two route calls is made
// by the producer or the consumer thread.
class PictureOps {
 public:
  virtual ~PictureOps() = default;
  // Opens the file into the item's bitmap and profile (RMOpenBitmapFile).
  virtual RMstatus OpenBitmap(pictureItem* item, const char* path) = 0;
  // Chip picture memory for the item's profile, the bitmap copied into it
  // and its palette read (init_picture ...). RM_OK or a failure; the bitmap
  // stays open either way.
  virtual RMstatus LoadPicture(pictureItem* item) = 0;
  virtual void CloseBitmap(pictureItem* item) = 0;
  // Frees the item's chip picture memory (uninit_picture).
  virtual void FreePicture(pictureItem* item) = 0;
  // do_init's chip part: both scalers found and set up for the route.
  virtual RMstatus SetUpRoute(process_data_ex* record) = 0;
  // Showing, step 1: the scaler that takes the item's colour mode (A, else
  // B); false when neither does.
  virtual bool OfferColourMode(process_data_ex* record, pictureItem* item, RMuint32* scaler) = 0;
  // Showing, steps 3-7: the item on `scaler`, the other scaler detached.
  virtual RMstatus Display(process_data_ex* record, pictureItem* item, RMuint32 scaler) = 0;
  // do_uninit's chip part: scalers off and reset, the surface freed.
  virtual void TearDownRoute(process_data_ex* record) = 0;
};

// The file player's controls the model reads: its semaphore (ends a run),
// pause byte, request bits and their mutex.
struct PictureModelControls {
  sem_t* playbackSem = nullptr;
  std::atomic<RMuint8>* pause = nullptr;
  std::recursive_mutex* requestMutex = nullptr;
  RMuint32* request = nullptr;
  // Posted by a request so the state-2 producer sees it at once (may be null).
  std::atomic<sem_t*>* requestWake = nullptr;
};

// The area the photo information is drawn in.
struct PictureInfoArea {
  RMuint16 x, y, width, height;
};

// Model record, one per model run set (on the playback thread's stack).
struct process_data_ex {
  sem_t space{};    // free places: at most 3 decoded pictures wait
  sem_t picture{};  // pictures waiting
  sem_t stop{};     // the stop signal (also wakes the state-2 producer)
  std::recursive_mutex listMutex;  // the queue, the cache, `shown`
  std::list<pictureItem*> queue;   // first in, first out
  std::deque<pictureItem*> cache;  // state 2: next at the front, previous at the back

  DCCContextInfo* display = nullptr;
  PictureDescription description{};
  DCCOSDProfile profile{};
  void* displayOptions = nullptr;
  PictureInfoArea infoArea{};

  PictureModelControls controls{};
  RMuint8 request = 0;
  std::atomic<RMuint8> stopByte{0};
  RMuint32 scalerA = 0;  // scaler of picture kind 2
  RMuint32 scalerB = 0;  // scaler of picture kind 1
  RMuint32 surface = 0;  // made when the first picture is shown
  pictureItem* shown = nullptr;  // the picture on screen (one reference)

  PictureOps* ops = nullptr;
  RMplayerHost* host = nullptr;
  RMdecoderIface* decoder = nullptr;
  // Pictures made and freed (their blocks), for the checks of tests.
  std::atomic<RMuint32> made{0}, freed{0};
};

// ---- waits -------------------------------------------------------------
namespace picture_wait {
// Waits up to `seconds` nominal seconds (scaled by SIM_TIME_SCALE; 0: no
// wait) on the monotonic clock: 0 when the semaphore was taken, else the
// error number (ETIMEDOUT).
int sem_timedwait(sem_t* semaphore, RMuint32 seconds);
}  // namespace picture_wait

bool should_push(process_data_ex* record, RMuint32 seconds);
bool should_pull(process_data_ex* record, RMuint32 seconds);
bool should_exit(process_data_ex* record, RMuint32 seconds);

// ---- queue and references ----------------------------------------------
void do_push(process_data_ex* record, pictureItem* item);
bool do_pull(process_data_ex* record, pictureItem** item);
bool do_pull_without_push(process_data_ex* record, pictureItem** item);
pictureItem* picture_new(process_data_ex* record);
void picture_ref(pictureItem* item);
// Drops one reference; the last frees the chip memory and the block.
void picture_release(process_data_ex* record, pictureItem* item);

// ---- set-up, decoding, showing -----------------------------------------
RMstatus do_init(process_data_ex* record);
RMstatus do_uninit(process_data_ex* record);
// Decodes the picture at play-list position `position` (taken modulo the
// count): a new item, or null for a bad picture or an empty list.
pictureItem* decode_picture(process_data_ex* record, RMuint32 position);
// Puts the item on screen (it takes a reference of its own for the screen
// and drops the one of the picture shown before); false when no scaler
// took it.
bool show_picture(process_data_ex* record, pictureItem* item);
// The play list's count as the host answers it now.
RMuint32 picture_count(process_data_ex* record);

// ---- threads -------------------------------------------------------------
void* push_process(void* record);
void* pull_process(void* record);
void* push_process_2(void* record);
void* pull_process_2(void* record);

// Runs the model until the host's slide-show state is 0: one producer and
// one consumer per run, a run ending when the player's semaphore is posted.
// The record's display, description, ops, host, decoder and controls are
// filled by the caller. Answers 0.
RMint32 picture_model_run(process_data_ex* record);

// The chip binding of the model (picture_model_sdk.cpp), on the record's
// display context.
std::unique_ptr<PictureOps> MakeSdkPictureOps(process_data_ex* record);

// The picture model's form of apply_osd_pictureX1: reports the decoder
// set-up (the player goes to PLAY), then runs the model; the description's
// own picture is not shown. RM_OK.
struct osd_picture_info;
struct osd_display_options;
RMstatus kq_apply_osd_pictureX1(DCCContextInfo* context, osd_picture_info* picture, DCCOSDProfile* profile,
                                DCCVideoSource** source, osd_display_options* options, RMfilePlayer* player);

// The playback thread's picture model entry (kq_rfp_play).
RMint32 kq_main_picture1(mono_info* app, RMfilePlayer* player);
