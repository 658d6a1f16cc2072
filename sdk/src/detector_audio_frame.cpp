// Audio frame headers: MPEG audio (layers I-III, MPEG-1, 2 and 2.5), AC-3
// and E-AC-3, DTS core and AAC ADTS.
#include "detector_internal.h"

namespace kv_detect {

namespace {

// Values start at 1, so a cleared AudioFrame matches no parser.
enum Codec : RMuint32 { kMpeg = 1, kAc3 = 2, kDts = 3, kAdts = 4 };

bool ParseMpeg(const RMuint8* p, RMuint32 n, AudioFrame* f) {
  if (n < 4 || p[0] != 0xFF || (p[1] & 0xE0) != 0xE0) return false;
  const RMuint32 version = (p[1] >> 3) & 3;  // 0: 2.5, 2: 2, 3: 1
  const RMuint32 layer = (p[1] >> 1) & 3;    // 1: III, 2: II, 3: I
  const RMuint32 bitrateIndex = p[2] >> 4;
  const RMuint32 rateIndex = (p[2] >> 2) & 3;
  // Reserved values are refused, and so is bitrate index 0, which gives no bitrate to compute a
  // length from. Index 15 would also lie outside the table.
  if (version == 1 || layer == 0 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3) return false;
  static const RMuint16 kBitrates[5][15] = {
      {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},  // V1 L1
      {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},     // V1 L2
      {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},      // V1 L3
      {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},     // V2 L1
      {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160}};         // V2 L2, L3
  static const RMuint32 kRates[3] = {44100, 48000, 32000};
  const bool v1 = version == 3;
  const RMuint32 table = v1 ? 3 - layer : (layer == 3 ? 3 : 4);
  const RMuint32 bitrate = kBitrates[table][bitrateIndex] * 1000u;
  // MPEG-2 halves the rate and MPEG-2.5 quarters it: 44100 becomes 22050 or 11025.
  const RMuint32 rate = kRates[rateIndex] >> (v1 ? 0 : (version == 2 ? 1 : 2));
  const RMuint32 padding = (p[2] >> 1) & 1;
  if (layer == 3)
    f->length = (12 * bitrate / rate + padding) * 4;
  else if (layer == 1 && !v1)
    f->length = 72 * bitrate / rate + padding;
  else
    f->length = 144 * bitrate / rate + padding;
  f->rate = rate;
  f->channels = (p[3] >> 6) == 3 ? 1 : 2;
  if (version == 3) f->type = layer == 1 ? RM_AUDIO_MPEG1_L3 : RM_AUDIO_MPEG1;
  else if (version == 2) f->type = layer == 1 ? RM_AUDIO_MPEG2_L3 : RM_AUDIO_MPEG2;
  else f->type = layer == 1 ? RM_AUDIO_MPEG25_L3 : RM_AUDIO_MPEG25;
  f->codec = kMpeg;
  return f->length >= 4;
}

// Handles two header layouts under one sync word, told apart by bsid, which sits at the same place
// in both. Both report RM_AUDIO_AC3, so callers cannot tell them apart by type.
bool ParseAc3(const RMuint8* p, RMuint32 n, AudioFrame* f) {
  if (n < 7 || p[0] != 0x0B || p[1] != 0x77) return false;
  static const RMuint32 kRates[3] = {48000, 44100, 32000};
  static const RMuint8 kChannels[8] = {2, 1, 2, 3, 3, 4, 4, 5};
  const RMuint32 bsid = p[5] >> 3;
  if (bsid <= 10) {
    const RMuint32 fscod = p[4] >> 6;
    const RMuint32 frmsizecod = p[4] & 0x3F;
    // The limit of 37 keeps the halved code within the 19 bitrates.
    if (fscod == 3 || frmsizecod > 37) return false;
    static const RMuint16 kKbps[19] = {32, 40, 48, 56, 64, 80, 96, 112, 128, 160,
                                       192, 224, 256, 320, 384, 448, 512, 576, 640};
    const RMuint32 kbps = kKbps[frmsizecod >> 1];
    RMuint32 words;
    // A frame holds 1536 samples and is counted in 16-bit words. At 192 kbit/s, 48 kHz gives 384
    // words or 768 bytes; 44.1 kHz gives 417 words, plus one when the low bit of the size code is
    // set, so 834 or 836 bytes.
    if (fscod == 0) words = kbps * 2;
    else if (fscod == 2) words = kbps * 3;
    else words = kbps * 96000u / 44100u + (frmsizecod & 1);
    f->length = words * 2;
    f->rate = kRates[fscod];
    // The table counts the main channels only; the low-frequency channel is not included.
    f->channels = kChannels[p[6] >> 5];
  } else if (bsid <= 16) {
    // E-AC-3: frame size in words minus one, sampling code
    const RMuint32 frmsiz = ((static_cast<RMuint32>(p[2]) & 0x07) << 8) | p[3];
    const RMuint32 fscod = p[4] >> 6;
    // Sampling code 3 switches to a second code for the halved rates 24000, 22050 and 16000; there
    // is no bitrate field, as the size is given directly.
    if (fscod == 3) {
      const RMuint32 fscod2 = (p[4] >> 4) & 3;
      if (fscod2 == 3) return false;
      f->rate = kRates[fscod2] / 2;
    } else {
      f->rate = kRates[fscod];
    }
    f->length = (frmsiz + 1) * 2;
    f->channels = kChannels[(p[4] >> 1) & 7];
  } else {
    return false;
  }
  f->type = RM_AUDIO_AC3;
  f->codec = kAc3;
  return true;
}

bool ParseDts(const RMuint8* p, RMuint32 n, AudioFrame* f) {
  if (n < 10 || p[0] != 0x7F || p[1] != 0xFE || p[2] != 0x80 || p[3] != 0x01) return false;
  // The 14-bit field spans three bytes and holds the frame size minus one, hence the + 1 on the
  // length below.
  const RMuint32 fsize = ((static_cast<RMuint32>(p[5]) & 0x03) << 12) | (static_cast<RMuint32>(p[6]) << 4) | (p[7] >> 4);
  const RMuint32 amode = ((static_cast<RMuint32>(p[7]) & 0x0F) << 2) | (p[8] >> 6);
  const RMuint32 sfreq = (p[8] >> 2) & 0x0F;
  static const RMuint32 kRates[16] = {0, 8000, 16000, 32000, 0, 0, 11025, 22050,
                                      44100, 0, 0, 12000, 24000, 48000, 0, 0};
  static const RMuint8 kChannels[16] = {1, 2, 2, 2, 2, 3, 3, 4, 4, 5, 6, 6, 6, 7, 8, 8};
  // A zero in the rate table marks a code without a usable rate.
  if (fsize < 95 || kRates[sfreq] == 0) return false;
  f->length = fsize + 1;
  f->rate = kRates[sfreq];
  // The mask keeps the six-bit mode inside the 16 entries; mode 9, for instance, gives 5 channels.
  f->channels = kChannels[amode & 0x0F];
  f->type = RM_AUDIO_DTS;
  f->codec = kDts;
  return true;
}

bool ParseAdts(const RMuint8* p, RMuint32 n, AudioFrame* f) {
  // The mask asks for twelve sync bits and a layer of 0 but ignores the version and protection
  // bits. ParseMpeg refuses layer 0, so no header passes both.
  if (n < 7 || p[0] != 0xFF || (p[1] & 0xF6) != 0xF0) return false;
  static const RMuint32 kRates[13] = {96000, 88200, 64000, 48000, 44100, 32000, 24000,
                                      22050, 16000, 12000, 11025, 8000, 7350};
  const RMuint32 rateIndex = (p[2] >> 2) & 0x0F;
  const RMuint32 length = ((static_cast<RMuint32>(p[3]) & 0x03) << 11) | (static_cast<RMuint32>(p[4]) << 3) | (p[5] >> 5);
  // The header takes 7 bytes, or 9 with a checksum when the protection bit is clear. The length
  // field includes the header, so a smaller value is invalid.
  const RMuint32 header = (p[1] & 1) ? 7 : 9;
  if (rateIndex >= 13 || length < header) return false;
  f->length = length;
  f->rate = kRates[rateIndex];
  f->channels = ((p[2] & 1) << 2) | (p[3] >> 6);
  // The two-bit profile is one less than the audio object type: profile 1 becomes 2, AAC LC.
  f->aacObject = (p[2] >> 6) + 1;
  f->type = RM_AUDIO_AAC_ADTS;
  f->codec = kAdts;
  return true;
}

}  // namespace

// Each parser checks the byte count it needs (4 for MPEG, 7 for ADTS and AC-3, 10 for DTS), so a
// short tail simply yields false. The output is written only on success.
bool ParseAudioFrame(const RMuint8* p, RMuint32 n, AudioFrame* out) {
  AudioFrame f{};
  if (ParseAdts(p, n, &f) || ParseMpeg(p, n, &f) || ParseAc3(p, n, &f) || ParseDts(p, n, &f)) {
    *out = f;
    return true;
  }
  return false;
}

// Length and channels are left out of the comparison, because padding, a variable bitrate or a
// channel change may alter them between frames of one stream.
bool SameStream(const AudioFrame& first, const AudioFrame& next) {
  return first.codec == next.codec && first.rate == next.rate && first.type == next.type;
}

}  // namespace kv_detect
