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

 protected:
  ~RMplayerHost() = default;
};

// The host of the context's players, or null while there is none.
inline RMplayerHost* PlayerHost(const typeKelvaroContext* ctx) { return ctx ? ctx->playerHost : nullptr; }
