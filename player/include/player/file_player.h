// The file player: plays files and folder items. (First slice: the object
// the main loop makes for a folder; nothing plays yet.)
#pragma once

#include "player/media_player_iface.h"

class RMfilePlayer : public RMmediaPlayerIface {
 public:
  explicit RMfilePlayer(typeKelvaroContext* ctx);
  ~RMfilePlayer() override;

  RMstatus InterpretCommand(RMremoteKey key, void* parameter) override;
  RMstatus Reset() override;
  RMstatus ProcessData() override;
  RMstatus Open(char* path) override;
  RMstatus Close() override;
  RMstatus Stop() override;
};
