// What the players and the decoder may ask of the controller: messages,
// the picture show state, the file settings and the background picture.
// The controller implements it; the players reach it through the context.
#pragma once

#include "base/context.h"
#include "rmdef.h"

// The settings a file player asks for.
struct typeKelvaroFileParameters {
  RMuint8 hardwarePictureDecoding;  // JPEG pictures go through the video decoder
};

// The settings a DVD-video player asks for.
struct typeKelvaroDvdParameters {
  RMuint8 region;         // 1-6; 0 without a disc
  RMuint8 parentalLevel;  // 0 when no level is stored
  RMuint32 tvType;        // 0 4:3 letterbox, 1 4:3 pan-scan, 2 16:9
  RMuint32 countryCode;   // two letters, "US"
  RMuint32 languageCode;  // two letters, "en"
};

// The settings a video CD player asks for.
struct typeKelvaroVcdParameters {
  RMuint8 playbackControl;  // VCDPBC is on
};

// JPEGDECODE value that turns hardware picture decoding on.
constexpr RMuint32 kJpegDecodeOn = 145;

class RMplayerHost {
 public:
  // A player's message; answers the controller's status.
  virtual RMstatus Notify(typeKelvaroMessage message, void* data) = 0;
  // Picture show state: 0 none, 1 pictures advance by themselves, 2 the
  // user steps. Read by the file player's threads.
  virtual RMuint32 GetSlideShowState() const = 0;
  virtual void kq_setSlideShow(RMuint32 state) = 0;
  // Fills the record from the settings: RM_OK, or RM_ERROR without a record.
  virtual RMstatus GetFileParameters(typeKelvaroFileParameters* parameters) = 0;
  // Takes the navigation's background picture off the screen.
  virtual void undisplay_bg() = 0;

  // ---- what the picture model's threads ask; none of it takes upnp_mutex.
  // Seconds a picture stays on screen in an automatic show.
  virtual RMuint32 SlideTime() { return kDefaultSlideSeconds; }
  // The picture play list: its count, the browse entry at a position
  // (RM_ERROR past the count) and the current position.
  virtual RMuint32 PictureListCount() { return 0; }
  virtual RMstatus PictureListEntry(RMuint32 position, RMuint32* entry) {
    (void)position, (void)entry;
    return RM_ERROR;
  }
  virtual RMuint32 PictureListPosition() { return 0; }
  virtual void SetPictureListPosition(RMuint32 position) { (void)position; }
  // The path of a browse entry.
  virtual RMstatus GetFilePath(RMuint32 entry, char* out, RMuint32 capacity) {
    (void)entry, (void)out, (void)capacity;
    return RM_ERROR;
  }
  // 1 when the decoder takes the picture's size.
  virtual RMuint8 CheckPicture(const char* path) {
    (void)path;
    return 0;
  }
  // Converts a picture the bitmap reader refused into "/tmp/pic_transcode.jpg".
  virtual RMstatus ConvertPicture(const char* path) {
    (void)path;
    return RM_ERROR;
  }
  // A picture could not be shown (unreadable, and not converted); called on
  // the picture threads.
  virtual void PictureNotShown(const char* path) { (void)path; }
  // The photo information is shown (the INFO key).
  virtual RMuint8 InfoShown() { return 0; }
  // Blanks the area and draws the picture's information; what it reads is
  // gathered before the display lock, which is held only to draw.
  virtual void ShowPhotoInfo(const char* path, RMuint16 x, RMuint16 y, RMuint16 width, RMuint16 height) {
    (void)path, (void)x, (void)y, (void)width, (void)height;
  }
  // The file list follows the picture shown (its row and page).
  virtual void FollowPictureRow(RMuint32 entry, const char* path) { (void)entry, (void)path; }
  static constexpr RMuint32 kDefaultSlideSeconds = 5;

 protected:
  ~RMplayerHost() = default;
};

// The host of the context's players, or null while there is none.
inline RMplayerHost* PlayerHost(const typeKelvaroContext* ctx) { return ctx ? ctx->playerHost : nullptr; }
