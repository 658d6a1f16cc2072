// RMem86xxDecoder: buffers, data sending, decoder states and event waits.
#include <cstdio>
#include <cstring>

#include "base/keyboard.h"
#include "player/em86xx_decoder.h"
#include "player/media_player_iface.h"
#include "rmremote.h"

namespace {

constexpr RMuint32 kBufferSize = 32768;
constexpr RMuint32 kMainPoolBuffers = 16;
constexpr RMuint32 kPool2Buffers = 64;
// Microseconds: each wait lasts at most 0.2 s, so the loops get back to the keys and the decoder
// state about five times a second.
constexpr RMuint64 kWaitUs = 200000;
constexpr RMstatus kSendRetryNow = 17;
constexpr RMuint32 kEndOfStream = 4114;
constexpr RMuint32 kDisplayEvents = 3;

}  // namespace

// Gives the waiting loops a chance to see the user's keys. POWER and STOP raise their own request
// flags and end the caller's wait; another key is parked in pendingKey for the main code,
// replacing one already there.
RMem86xxDecoder::KeyPoll RMem86xxDecoder::PollKey() {
  typeKelvaroContext* ctx = m_decoderContext;
  const RMuint32 wait = ctx->waitTimeout.load();
  RMremoteKey key = ctx->remote ? RMFremoteWaitSymbol(ctx->remote, wait) : readFromKeyboard(static_cast<long>(wait));
  if (key == RM_HW_POWER) {
    ctx->standbyRequest = 1;
    return KeyPoll::Ends;
  }
  if (key == RM_HW_STOP) {
    ctx->stopRequest = 1;
    return KeyPoll::Ends;
  }
  // Zero and negative values mean that no key arrived within the wait.
  if (key <= 0) return KeyPoll::None;
  ctx->pendingKey = key;
  return KeyPoll::Stored;
}

// Without a player nothing is paused or stepping.
RMbool RMem86xxDecoder::PlayerIn(typeMediaPlayerSate a, typeMediaPlayerSate b, typeMediaPlayerSate c) {
  RMmediaPlayerIface* player = m_decoderContext->player;
  if (!player) return 0;
  typeMediaPlayerSate s = player->GetState();
  return s == a || s == b || s == c;
}

// Maps a sample type to its pool. The second video pool is opened on demand by GetBuffer, so until
// then its type falls back to the main pool; an unknown type gives null.
RUABufferPool* RMem86xxDecoder::PoolOf(RMSampleType type) {
  switch (type) {
    case RM_SAMPLE_AUDIO:
    case RM_SAMPLE_VIDEO:
    case RM_SAMPLE_SUBPICTURE:
    case RM_SAMPLE_TRANSFER:
      return m_mainPool;
    case RM_SAMPLE_VIDEO_POOL2:
      return m_videoPool2 ? m_videoPool2 : m_mainPool;
    default:
      return nullptr;
  }
}

// 0: no module takes this type (or audio while it is off).
RMuint32 RMem86xxDecoder::ModuleOf(RMSampleType type) {
  switch (type) {
    case RM_SAMPLE_AUDIO:
      // Paused audio looks like a missing module, so SendData refuses it before it reaches the
      // chip. Step and winding rely on this.
      return m_audioCodec == kAudioCodecNone || m_audioPaused ? 0 : m_audioDecoderModule;
    case RM_SAMPLE_VIDEO:
    case RM_SAMPLE_VIDEO_POOL2:
      return m_videoDecoderModule;
    case RM_SAMPLE_SUBPICTURE:
      return m_spuDecoderModule;
    case RM_SAMPLE_TRANSFER:
      return m_demuxModule;
    default:
      return 0;
  }
}

// Waits for a free buffer in slices of kWaitUs and polls the keys between them. The wait ends on a
// buffer, on an error, on POWER or STOP, or when a key is pending. A paused, stepping or slow
// player gets one try without waiting. The caller must be ready for null.
RMuint8* RMem86xxDecoder::GetBuffer(RMSampleType type) {
  // Opened on first use, so streams that never ask for this type do not pay for its 64 buffers.
  if (type == RM_SAMPLE_VIDEO_POOL2 && !m_videoPool2) {
    RMstatus status = RUAOpenPool(m_pRUA, 0, kPool2Buffers, 15, 54, &m_videoPool2);
    if (status != RM_OK) {
      m_videoPool2 = nullptr;
      Fatal(status, "RUAOpenPool");
      return nullptr;
    }
  }
  RUABufferPool* pool = PoolOf(type);
  if (!pool) return nullptr;
  RMuint8* buffer = nullptr;
  RMstatus status = RM_PENDING;
  while (!PlayerIn(MEDIA_PLAYER_PAUSE, MEDIA_PLAYER_STEP, MEDIA_PLAYER_SLOW_FORWARD) &&
         m_decoderContext->pendingKey == -1) {
    // Only RM_PENDING, meaning no buffer came free in time, is worth another round.
    status = RUAGetBuffer(pool, &buffer, kWaitUs);
    if (status != RM_PENDING) break;
    if (PollKey() == KeyPoll::Ends) break;
  }
  // The wait's buffer is the answer; a try without waiting only when it got none.
  if (status != RM_OK) status = RUAGetBuffer(pool, &buffer, 0);
  return status == RM_OK ? buffer : nullptr;
}

void RMem86xxDecoder::ReleaseBuffer(RMSampleType type, RMuint8* buffer) {
  RUABufferPool* pool = PoolOf(type);
  if (pool) RUAReleaseBuffer(pool, buffer);
}

// Reports the fixed sizes without touching the pools, so it works before they are opened. An
// unknown type gives 0 and 0, and either pointer may be null.
void RMem86xxDecoder::GetPoolInfo(RMSampleType type, RMuint32* size, RMuint32* count) {
  RMuint32 s = 0, c = 0;
  switch (type) {
    case RM_SAMPLE_AUDIO:
    case RM_SAMPLE_VIDEO:
    case RM_SAMPLE_SUBPICTURE:
    case RM_SAMPLE_TRANSFER:
      s = kBufferSize;
      c = kMainPoolBuffers;
      break;
    case RM_SAMPLE_VIDEO_POOL2:
      s = kBufferSize;
      c = kPool2Buffers;
      break;
    default:
      break;
  }
  if (size) *size = s;
  if (count) *count = c;
}

// Picks module, pool and time stamp under the lock, then sends without it, because SendLoop can
// wait long and other calls must get in meanwhile. Without copy, data must already lie in a buffer
// of the pool for this type; with copy, any memory will do.
RMstatus RMem86xxDecoder::SendData(RMuint8* data, RMuint64 timeStamp, RMuint8 timeStampValid, RMuint64 a, long b,
                                   RMuint32 size, RMuint32 offset, RMSampleType type, RMuint8 noTimeStamp, RMuint8 c,
                                   RMuint8 d, RMuint64 e, RMuint8 copy) {
  (void)a, (void)b, (void)c, (void)d, (void)e;
  if (!m_sendEnabled) return RM_ERROR;
  RMuint32 module;
  RUABufferPool* pool;
  RUATimeStampInfo stamp{};
  {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    module = ModuleOf(type);
    pool = PoolOf(type);
    if (module == 0) return RM_ERROR;
    if (timeStampValid && !noTimeStamp && type != RM_SAMPLE_VIDEO_POOL2) {
      stamp.flags = 1;
      stamp.timeStamp = timeStamp;
      // The first stamped sample after a stop or flush starts the clock at its own time, in 90 kHz
      // units: a stamp of 180000 sets it to 2 s. Clearing the flag leaves the clock to run freely
      // afterwards.
      if (m_setStcOnNextSample && m_pStcSource) {
        DCCSTCSetTime(m_pStcSource, timeStamp, 90000);
        m_setStcOnNextSample = 0;
      }
    }
  }
  if (!data) return RM_ERROR;
  if (!copy) return SendLoop(module, pool, data + offset, size, &stamp);
  // A copy goes through one pool buffer: it must fit, and it is released
  // after the send (the module keeps its own reference while it reads it).
  if (size > kBufferSize || !pool) return RM_ERROR;
  RMuint8* buffer = nullptr;
  if (RUAGetBuffer(pool, &buffer, kWaitUs) != RM_OK) return RM_ERROR;
  std::memcpy(buffer, data + offset, size);
  RMstatus status = SendLoop(module, pool, buffer, size, &stamp);
  RUAReleaseBuffer(pool, buffer);
  return status;
}

// Offers the same block until the module takes it. A full module leads to a wait for room, while
// kSendRetryNow goes straight to the next try after a key poll. RM_ERROR, a decoder that no longer
// plays, POWER or STOP end the loop with RM_ERROR.
RMstatus RMem86xxDecoder::SendLoop(RMuint32 module, RUABufferPool* pool, RMuint8* data, RMuint32 size,
                                   RUATimeStampInfo* stamp) {
  const RUAEvent room{module, RUA_EVENT_XFER_ROOM};
  for (;;) {
    RMstatus status = RUASendData(m_pRUA, module, pool, data, size, stamp, sizeof *stamp);
    if (status == RM_OK) {
      // The room event is cleared so that the next wait does not end on one left over from this
      // transfer.
      RUAResetEvent(m_pRUA, &room);
      return RM_OK;
    }
    if (status == RM_ERROR) return RM_ERROR;
    if (!DecoderStatePlaying(module)) {
      RUAResetEvent(m_pRUA, &room);
      return RM_ERROR;
    }
    if (status != kSendRetryNow && WaitForRoom(module) != RM_OK) return RM_ERROR;
    if (PollKey() == KeyPoll::Ends) return RM_ERROR;
  }
}

// Waits for the module to take data again; a module that stopped playing,
// POWER or STOP end the wait.
RMstatus RMem86xxDecoder::WaitForRoom(RMuint32 module) {
  for (;;) {
    RUAEvent event{module, RUA_EVENT_XFER_ROOM};
    RMuint32 index = 0;
    if (RUAWaitForMultipleEvents(m_pRUA, &event, 1, kWaitUs, &index) == RM_OK) return RM_OK;
    if (!DecoderStatePlaying(module)) return RM_ERROR;
    if (PollKey() == KeyPoll::Ends) return RM_ERROR;
  }
}

// Each decoder has its own state property, so the module number decides which one to read. A
// failed read counts as not playing, which lets the waiting loops end.
RMbool RMem86xxDecoder::DecoderStatePlaying(RMuint32 module) {
  RMuint32 property;
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  // Must come first: after ResetDCCInfo the stored module numbers are 0 as well, and 0 would match
  // the video decoder.
  if (module == 0) return 0;
  if (module == m_videoDecoderModule) {
    property = 4109;
  } else if (module == m_audioDecoderModule) {
    property = 4194;
  } else if (module == m_spuDecoderModule) {
    property = 4351;
  } else {
    return 0;
  }
  RMuint32 state = 0;
  if (RUAGetProperty(m_pRUA, module, property, &state, sizeof state) != RM_OK) return 0;
  // The video decoder has four states that count as playing; audio and sub-picture have just one,
  // 5.
  if (property == 4109) return state == 5 || state == 7 || state == 9 || state == 11;
  return state == 5;
}

RMstatus RMem86xxDecoder::GetXferFifoInfo(RUAXferFIFOInfo* info) {
  if (!info) return RM_ERROR;
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  return RUAGetProperty(m_pRUA, m_demuxModule, 4126, info, sizeof *info);
}

// Collects the events to wait for, asks for the end-of-stream report, then waits without the lock.
// Video adds two entries, audio one and an open demux one, so the list needs room for four.
RMstatus RMem86xxDecoder::WaitForEOS(RMuint8 video, RMuint8 audio, RMuint32 timeout) {
  typeEventEntry list[kMaxEvents];
  RMuint32 count = 0;
  {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    auto add = [&](RMuint32 module, RMuint32 mask) {
      RUAEvent event{module, mask};
      // Reset before the request goes out: an old event would end the wait at once, and a reset
      // after the request could wipe the real one.
      RUAResetEvent(m_pRUA, &event);
      list[count++] = {module, mask};
    };
    if (video) {
      add(m_videoDecoderModule, RUA_EVENT_EOS);
      add(kDisplayEvents, RUADisplayEventMask(m_displayModule));
    }
    if (audio) add(m_audioDecoderModule, RUA_EVENT_EOS);
    if (m_demuxHandle) add(m_demuxModule, RUA_EVENT_EOS);

    const RMuint32 request[2] = {22, 0};
    // With a demux the request goes to it alone; without one each chosen decoder is asked
    // directly.
    if (m_demuxHandle) {
      const RMuint32 flags[2] = {22u | 0x700u | (video ? 0x400u : 0u) | (audio ? 0x200u : 0u), 0};
      SetRetried(m_demuxModule, kEndOfStream, flags, sizeof flags);
    } else {
      if (video) SetRetried(m_videoDecoderModule, kEndOfStream, request, sizeof request);
      if (audio) SetRetried(m_audioDecoderModule, kEndOfStream, request, sizeof request);
    }
  }
  return WaitForRuaEvents(m_pRUA, list, &count, timeout);
}

// Waits until every bit of every entry has fired, shrinking list and count on the way. The timeout
// applies to each wait, not to the whole call. On failure list and count still hold what has not
// arrived.
RMstatus RMem86xxDecoder::WaitForRuaEvents(RUA* rua, typeEventEntry* list, RMuint32* count, RMuint32 timeout) {
  if (!list || !count || *count > kMaxEvents) return RM_ERROR;
  if (*count == 0) return RM_OK;
  // The SDK's wait writes the bits that fired into its list: it gets a copy.
  RUAEvent copy[kMaxEvents];
  for (RMuint32 i = 0; i < *count; ++i) copy[i] = {list[i].module, list[i].mask};
  while (*count > 0) {
    RMuint32 index = 0;
    RMstatus status = RUAWaitForMultipleEvents(rua, copy, *count, timeout, &index);
    if (status != RM_OK) return status;
    if (index >= *count) return RM_ERROR;
    const RMuint32 fired = copy[index].Mask;
    if (list[index].mask & RUA_EVENT_EOS) {
      RMuint32 state[2];
      RUAGetProperty(rua, list[index].module, kEndOfStream, state, sizeof state);
    }
    // Fired bits are struck off: with mask 5 and fired 1, mask 4 remains and the entry stays in
    // the list.
    list[index].mask &= ~fired;
    // The wait overwrote this mask with the fired bits, so it is restored to those still expected.
    copy[index].Mask = list[index].mask;
    if (list[index].mask == 0) {
      // Closes the gap in both arrays together, so one index keeps meaning the same entry: with
      // three entries and entry 0 done, 1 and 2 move to 0 and 1.
      for (RMuint32 i = index; i + 1 < *count; ++i) {
        list[i] = list[i + 1];
        copy[i] = copy[i + 1];
      }
      --*count;
    }
  }
  return RM_OK;
}
