// Program-stream front end: start codes, pack headers, length-delimited
// packets. Bare PES packets (no pack headers) are accepted as well.
#include "vdemux_internal.h"

namespace kv_vdemux {

namespace {

// Splits a program stream into packs, skipped packets and PES packets, one byte or run at a time.
// PsDemux drives a state machine whose position is kept in Demux, so input may be cut anywhere.
// OnCode chooses the next state from the start code value, and PES data goes through slot 0 until
// that slot turns Idle.
void OnCode(Demux* d, RMuint8 code) {
  if (code == 0xBA) {
    d->ps = PsState::PackFixed;
    d->count = 0;
  } else if (code == 0xBD || (d->media.on && MediaPsStream(code))) {
    PesSlot* s = &d->slots[0];
    s->pid = 0;
    PesBegin(d, s);
    // The scanner has already consumed the start code, so it is rebuilt for the PES header.
    const RMuint8 start[4] = {0, 0, 1, code};
    PesFeed(d, s, start, 4);
    d->ps = PsState::Pes;
  } else if (code >= 0xBB) {
    d->ps = PsState::SkipLength;
    d->count = 0;
  } else {
    d->ps = PsState::Scan;  // end code, or a start code that has no place here
  }
}

}  // namespace

void PsDemux(Demux* d, const RMuint8* data, RMuint32 n) {
  RMuint32 i = 0;
  while (i < n) {
    RMuint8 b = data[i];
    switch (d->ps) {
      case PsState::Scan:
        i++;
        // Two or more zeros are accepted, so extra zero bytes before 00 00 01 do no harm.
        if (b == 0x01 && d->zeros >= 2) {
          d->ps = PsState::Code;
        } else if (b == 0) {
          d->zeros++;
        } else {
          // The zeros held back turn out to be junk too: 00 00 47 counts as three lost bytes.
          CountSyncLoss(d->zeros + 1);
          d->zeros = 0;
        }
        break;
      case PsState::Code:
        i++;
        d->zeros = 0;
        OnCode(d, b);
        break;
      case PsState::PackFixed: {
        i++;
        d->fixed[d->count++] = b;
        // The first byte tells the syntax: top bits 01 mean a 10-byte MPEG-2 part, 0010 an 8-byte
        // MPEG-1 part.
        bool mpeg2 = (d->fixed[0] & 0xC0) == 0x40;
        bool mpeg1 = (d->fixed[0] & 0xF0) == 0x20;
        if (!mpeg1 && !mpeg2) {
          d->ps = PsState::Scan;
        } else if (mpeg2 && d->count == 10) {
          // The low three bits of the last byte give the stuffing length, and `count` is reused to
          // count it down.
          d->count = d->fixed[9] & 7;
          d->ps = d->count ? PsState::PackStuffing : PsState::Scan;
        } else if (mpeg1 && d->count == 8) {
          d->ps = PsState::Scan;
        }
        break;
      }
      case PsState::PackStuffing:
        i++;
        if (--d->count == 0) d->ps = PsState::Scan;
        break;
      case PsState::SkipLength:
        i++;
        d->fixed[d->count++] = b;
        if (d->count == 2) {
          // The big-endian length becomes the skip count: 07 EC skips 2028 bytes.
          d->count = ((RMuint32)d->fixed[0] << 8) | d->fixed[1];
          d->ps = d->count ? PsState::Skip : PsState::Scan;
        }
        break;
      case PsState::Skip: {
        RMuint32 take = n - i < d->count ? n - i : d->count;
        i += take;
        d->count -= take;
        if (d->count == 0) d->ps = PsState::Scan;
        break;
      }
      case PsState::Pes: {
        PesSlot* s = &d->slots[0];
        if (s->state == PesState::Header) {
          // header bytes only, so an unbounded PES is caught before its data
          RMuint32 want = s->headerNeed - s->headerLen;
          i += PesFeed(d, s, data + i, n - i < want ? n - i : want);
          if (s->state == PesState::Data && !s->bounded) {
            CountPesDropped();  // a program stream PES must give its length
            s->state = PesState::Idle;
          }
        } else {
          // PesFeed takes less than offered when a bounded PES ends; the rest is scanned for the
          // next start code.
          i += PesFeed(d, s, data + i, n - i);
        }
        if (s->state == PesState::Idle) d->ps = PsState::Scan;
        break;
      }
    }
  }
}

}  // namespace kv_vdemux
