// The file player opened on one picture, the screen written, the player
// stopped and torn down.
#include "picture_snapshot.h"

#include <memory>
#include <thread>

#include "base/context.h"
#include "player/em86xx_decoder.h"
#include "player/file_player.h"
#include "sim/sim_gfx.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kPoll = std::chrono::milliseconds(1);
// The media type under which the controller opens a photo.
constexpr int kPictureMediaType = 3;

template <typename Done>
bool WaitUntil(Done done, std::chrono::milliseconds limit) {
  const auto end = Clock::now() + limit;
  while (!done()) {
    if (Clock::now() > end) return false;
    std::this_thread::sleep_for(kPoll);
  }
  return true;
}

}  // namespace

bool ShowPictureAndSnapshot(RMplayerHost* host, const std::string& devicePath, const std::string& out,
                            std::chrono::milliseconds limit) {
  typeKelvaroContext ctx;
  InitContext(&ctx);
  ctx.playerHost = host;
  auto decoder = std::make_unique<RMem86xxDecoder>(&ctx, 1);
  ctx.decoder = decoder.get();
  decoder->SetTVType(RM_TV_16_9, EMhwlibScalingMode_LetterBox);
  auto player = std::make_unique<RMfilePlayer>(&ctx);
  ctx.player = player.get();
  p_media_type = kPictureMediaType;
  std::string path = devicePath;
  const bool shown =
      player->Open(&path[0]) == RM_OK &&
      WaitUntil([&] { return player->GetState() == MEDIA_PLAYER_PLAY || player->m_endOfStream; }, limit) &&
      player->GetState() == MEDIA_PLAYER_PLAY;
  // A picture the player could not show leaves it playing on a black
  // screen: that is no picture shown.
  const bool written =
      shown && sim_screen_pictures_shown() > 0 && sim_screen_snapshot_without_osd(out.c_str()) == RM_OK;
  player->InterpretCommand(RM_HW_STOP, nullptr);
  WaitUntil(
      [&] {
        player->ProcessData();
        return player->GetState() == MEDIA_PLAYER_CLOSE;
      },
      limit);
  ctx.player = nullptr;
  player.reset();
  ctx.decoder = nullptr;
  decoder.reset();
  return written;
}
