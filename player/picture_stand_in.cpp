// The picture loop's stand-in: no picture is decoded or drawn yet.
#include "player/picture_stand_in.h"

#include "dcc.h"
#include "player/file_player.h"

namespace {

// How often the loop looks for a key (nominal).
constexpr RMuint64 kKeyPollUs = 50000;

}  // namespace

RMint32 main_picture1(mono_info* app) {
  (void)app;
  // No chip sources are opened for a picture that is not drawn.
  DCCContextInfo info{};
  RMDCCInfo(&info);
  while (RMGetKey() != 'q') RMMicroSecondSleep(kKeyPollUs);
  RMDCCInfo(nullptr);
  return 0;
}
