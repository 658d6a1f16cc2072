// The file player: plays files and folder items. (First slice: the object
// the main loop makes for a folder; nothing plays yet.)
#pragma once

#include "player/media_player_iface.h"
#include "player/test_rmfp_client.h"

// Set while the external player plays a file.
extern RMuint8 p_run_other_player;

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
  RMstatus UpdateMediaInfo() override;

  // Plays a file or URL through the external player and waits for its end.
  RMstatus p_PlayFile_rmfp(char* path);

  // The external player client, listening on "/tmp/test_rmfp_sock_path".
  c_test_rmfp m_external;
  // Sample kind of the displayed-frame time.
  RMuint32 m_sampleType = 852;
  // Duration of the play options and the play position (milliseconds).
  RMuint64 m_durationMs = 0;
  RMuint64 m_positionMs = 0;
};
