// The picture model's stand-in: no picture is decoded or drawn yet.
#include "player/picture_stand_in.h"

#include <cstdio>

#include "dcc.h"
#include "player/file_player.h"
#include "rmsampleplayer.h"

namespace {

DCCContextInfo DisplayContext(const mono_info* app) {
  DCCContextInfo display{};
  display.pRUA = static_cast<RUA*>(app->rua);
  display.pDCC = static_cast<DCC*>(app->dcc);
  return display;
}

}  // namespace

RMint32 kq_main_picture1(mono_info* app, RMfilePlayer* player) {
  DCCContextInfo display = DisplayContext(app);
  RMDCCInfo(&display);
  while (player->SlideShowState() != 0) {
    sem_wait(&player->m_playbackSem);
  }
  RMDCCInfo(nullptr);
  return 0;
}
