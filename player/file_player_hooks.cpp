// The key queues and the hooks through which the SDK's loops read keys and
// report back. The hooks never wait; the queues lock themselves.
#include <cstdint>
#include <cstdio>

#include "base/player_host.h"
#include "player/decoder_iface.h"
#include "player/file_player.h"

// Carries keys from the player's key handling to the SDK's loops: letters go through this queue,
// their numbers through remote_param_queue. Each item is the value itself packed into the pointer,
// so nothing is allocated for it and nothing must be freed. Both pointers start null, and
// TakeLetter and TakeNumber treat a null queue like an empty one.
std::atomic<RMcoreQueue> remote_cmd_queue{nullptr};
std::atomic<RMcoreQueue> remote_param_queue{nullptr};

// Context of the players the hooks serve (set by the constructor).
typeKelvaroContext* g_hook_context = nullptr;

// Removes items until the queue reports a failure, which is how an empty queue ends the loop. The
// removed items can simply be dropped because they are packed values, not memory.
void ClearCoreQueue(RMcoreQueue queue) {
  void* item = nullptr;
  while (RMRemoveFirstCoreQueue(queue, &item) == RM_OK) {
  }
}

namespace {

// Null until a context is set and has a player, so each caller tests the result before using it.
RMmediaPlayerIface* CurrentPlayer() { return g_hook_context ? g_hook_context->player : nullptr; }

bool TakeLetter(RMascii* letter) {
  RMcoreQueue queue = remote_cmd_queue.load();
  void* item = nullptr;
  // The null test must come first, so that the remove call never sees a missing queue. On failure
  // the caller's letter stays as it was.
  if (!queue || RMRemoveFirstCoreQueue(queue, &item) != RM_OK) return false;
  *letter = static_cast<RMascii>(reinterpret_cast<uintptr_t>(item) & 0xFF);
  return true;
}

// Takes the oldest number without waiting. A missing queue or a failed remove gives status 0 and
// leaves *value untouched, so callers must look at the status before the number.
RMstatus TakeNumber(RMuint32* value) {
  RMcoreQueue queue = remote_param_queue.load();
  void* item = nullptr;
  if (!queue) return static_cast<RMstatus>(0);
  RMstatus status = RMRemoveFirstCoreQueue(queue, &item);
  if (status != RM_OK) return static_cast<RMstatus>(0);
  *value = static_cast<RMuint32>(reinterpret_cast<uintptr_t>(item));
  return status;
}

}  // namespace

extern "C" {

RMint32 RMGetKey(void) {
  RMascii letter = 0;
  // With no letter queued the caller gets 10 at once instead of being held up.
  if (!TakeLetter(&letter)) return 10;
  // The cast goes through a signed byte, so letters from 128 up come back negative: 240 returns
  // -16.
  return static_cast<RMint8>(letter);
}

RMbool RMGetKeyNoWait(RMascii* letter) {
  RMascii taken = 0;
  // The pointer is tested before TakeLetter runs, so a call with a null pointer does not use up a
  // queued key.
  if (!letter || !TakeLetter(&taken)) return 0;
  *letter = taken;
  return 1;
}

RMbool RMKeyAvailable(void) { return RMGetCountCoreQueue(remote_cmd_queue.load()) != 0; }

RMstatus RMTermGetInt32(RMint32* value) {
  RMuint32 number = 0;
  if (!value) return static_cast<RMstatus>(0);
  RMstatus status = TakeNumber(&number);
  // The cast back to signed restores negative numbers: QueueNumber stores -512 as 4294966784, and
  // here it becomes -512 again.
  if (status == RM_OK) *value = static_cast<RMint32>(number);
  return status;
}

// Reads the same queue as RMTermGetInt32 but without the signed cast, so a number queued as
// negative arrives here as a large positive one.
RMstatus RMTermGetUint32(RMuint32* value) {
  RMuint32 number = 0;
  if (!value) return static_cast<RMstatus>(0);
  RMstatus status = TakeNumber(&number);
  if (status == RM_OK) *value = number;
  return status;
}


void RMFileStreamInfoCallback(RMFileStreamInfo* info) {
  if (RMmediaPlayerIface* player = CurrentPlayer()) player->SetStreamInfo(info);
}

void RMEOSCallback(void) {
  printf("received EOS\n");
  if (RMplayerHost* host = PlayerHost(g_hook_context)) host->Notify(KELVARO_MESSAGE_EOS, nullptr);
}

// A null record withdraws the chip context: the decoder is reset, while the player's state and the
// host are left alone. Any other record starts playback as the rest of the program sees it.
void RMDCCInfo(void* info) {
  if (!g_hook_context) return;
  RMdecoderIface* decoder = g_hook_context->decoder;
  if (!info) {
    if (decoder) decoder->ResetDCCInfo();
    return;
  }
  // The decoder gets the record before the player changes state and the host is notified, so
  // whoever reacts to either finds the decoder already set up.
  if (decoder) decoder->SetDCCInfo(info);
  if (RMmediaPlayerIface* player = CurrentPlayer()) {
    player->SetState(MEDIA_PLAYER_PLAY, nullptr);
    player->SetSampleType();
  }
  if (RMplayerHost* host = PlayerHost(g_hook_context)) host->Notify(KELVARO_MESSAGE_DECODER_INITIALIZED, nullptr);
}

}  // extern "C"
