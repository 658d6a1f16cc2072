// System detection of MPEG program, VOB and transport streams: the
// demultiplexer lists the streams, the first video and audio are taken, and
// the PTS range of the start and of the end of the file gives the duration.
#include <cstdio>
#include <cstring>

#include "detection_internal.h"
#include "rmvdemux.h"

namespace {

constexpr RMuint32 kBlock = 512;
// At least 16 blocks, 8192 bytes, are fed even when audio and two streams turn up sooner.
constexpr RMuint32 kMinBlocks = 16;
// Upper limit of the start scan: 16384 blocks of 512 bytes are 8 MiB.
constexpr RMuint32 kMaxBlocks = 16384;
constexpr RMint64 kWindow = 262144;
// With windows of 262144 bytes the duration scan goes back at most 128 MiB from the end of the
// file.
constexpr RMuint32 kMaxWindows = 512;
constexpr RMuint32 kAudioKind = 3976;
// Bytes of audio that must have been examined before DetectionPESCallback accepts an unconfirmed
// type.
constexpr RMuint32 kUnconfirmedExamined = 65536;
// Read results of the duration scan.
constexpr RMstatus kReadFailed = 47;
constexpr RMstatus kEndOfFile = 49;
// Audio option values: the AAC framing, the WMA parameter word of a WMA
// stream in a transport stream, the compressed (pass-through) output mode.
constexpr RMuint32 kAacAdif = 0, kAacAdts = 1, kAacLatm = 3, kNoAacVariant = ~0u;
constexpr RMuint32 kWmaTsParameter = 31267;
constexpr RMuint32 kCompressedAudioOut = 165;

// The decoder codec of each detected audio type, and the options it sets.
struct AudioTypeRow {
  RMuint32 type;
  const char* printed;
  RMuint32 codec;
  RMuint32 aacVariant = kNoAacVariant;
  RMuint32 wmaParameter = 0;  // 0: left as it is
};

// Types without a row here end in playback without audio, since SetAudioOptions then finds no
// codec. The MPEG audio variants share one codec and one printed name.
const AudioTypeRow kAudioTypes[] = {
    {RM_AUDIO_MPEG1, "mpeg1", RM_AUDIO_CODEC_MPEG},
    {RM_AUDIO_MPEG2, "mpeg1", RM_AUDIO_CODEC_MPEG},
    {RM_AUDIO_MPEG1_L3, "mpeg1", RM_AUDIO_CODEC_MPEG},
    {RM_AUDIO_MPEG2_L3, "mpeg1", RM_AUDIO_CODEC_MPEG},
    {RM_AUDIO_MPEG25_L3, "mpeg1", RM_AUDIO_CODEC_MPEG},
    {RM_AUDIO_MPEG25, "mpeg1", RM_AUDIO_CODEC_MPEG},
    {RM_AUDIO_AC3, "ac3", RM_AUDIO_CODEC_AC3},
    {RM_AUDIO_PCM, "pcm", RM_AUDIO_CODEC_PCM},
    {RM_AUDIO_DTS, "dts", RM_AUDIO_CODEC_DTS},
    {RM_AUDIO_DVDA, "dvda", RM_AUDIO_CODEC_DVDA},
    {RM_AUDIO_WMA, "wma", RM_AUDIO_CODEC_WMA},
    {RM_AUDIO_AAC_ADIF, "aac_adif", RM_AUDIO_CODEC_AAC, kAacAdif},
    {RM_AUDIO_AAC_ADTS, "aac_adts", RM_AUDIO_CODEC_AAC, kAacAdts},
    {RM_AUDIO_WMATS, "wmats", RM_AUDIO_CODEC_WMA, kNoAacVariant, kWmaTsParameter},
    {RM_AUDIO_AAC_LATM, "aac_latm", RM_AUDIO_CODEC_AAC, kAacLatm},
};

const AudioTypeRow* FindAudioType(RMuint32 type) {
  for (const AudioTypeRow& row : kAudioTypes) {
    if (row.type == type) return &row;
  }
  return nullptr;
}

// Covers the early returns of detect_system_stream, which leave the delete to the destructor. The
// normal path calls Release instead, because a destructor could not hand the delete status back.
struct DemuxHandle {
  RMvdemux demux = nullptr;
  ~DemuxHandle() {
    if (demux) RMDeleteVdemux(demux);
  }
  // Deletes now and answers the status; the destructor does nothing more.
  RMstatus Release() {
    RMstatus status = RMDeleteVdemux(demux);
    demux = nullptr;
    return status;
  }
};

// The streams the stream table gave.
struct Taken {
  // Separate from the record's audio_found: that flag says the audio data was recognised, while
  // these say that a row of the stream table was chosen.
  bool video = false;
  RMuint32 videoFormat = 0;
  bool audio = false;
};

// Folds the file library's answers into three: RM_OK with at least one byte, end of file, or
// failure. A successful read of zero bytes counts as the end, otherwise the feeding loops would
// make no progress on it.
RMstatus ReadBlock(RMfile file, RMuint8* block, RMuint32* got) {
  *got = 0;
  const RMstatus read = RMReadFile(file, block, kBlock, got);
  if (read == RM_ERRORENDOFFILE) return kEndOfFile;
  if (read != RM_OK) return kReadFailed;
  return *got ? RM_OK : kEndOfFile;
}

void TakeVideo(Taken* t, mono_info* app, const rfp_detect_options* options, rfp_stream_info* info,
               RMuint32 format, RMuint32 type, RMuint32 pid, RMuint32 sub) {
  // The first video stream wins; later ones are logged with the format already taken and change
  // nothing.
  if (t->video) {
    std::fprintf(DetectionLog(), "ignore this video stream, another one was already found (type %lu)\n",
                 static_cast<unsigned long>(t->videoFormat));
    (void)type;
    return;
  }
  t->video = true;
  t->videoFormat = format;
  info->format = format;
  app->demux_opt->video_pid = pid;
  app->demux_opt->video_sub_id = sub;
  // Only MPEG-2 video, which also stands for MPEG-1 here, has its codec options set at this point.
  // The other formats are just reported through info->format.
  if (format == RM_FORMAT_MPEG2) VideoFormatToCodec(format, app->video_opt, options);
}

void TakeAudio(Taken* t, detection_record* rec, mono_info* app, RMuint32 audioType, RMuint32 pid, RMuint32 sub) {
  t->audio = true;
  rec->audio_type = audioType;
  // The low three bits number the substream, while audio_sub_id keeps the whole value: a sub id of
  // 0x8A gives substream 2.
  app->demux_opt->audio_substream = sub & 7;
  app->demux_opt->audio_pid = pid;
  app->demux_opt->audio_sub_id = sub;
}

// Answers whether audio may still be taken, and logs the refusal itself, so callers just skip the
// row.
bool FirstAudio(const Taken& t) {
  if (!t.audio) return true;
  std::fputs("ignore this audio stream, another one was already found\n", DetectionLog());
  return false;
}

// One row of the stream table; RM_ERROR when the AAC information fails.
RMstatus SelectStream(RMuint32 type, RMuint32 pid, RMuint32 sub, Taken* t, detection_record* rec, mono_info* app,
                      const rfp_detect_options* options, rfp_stream_info* info) {
  switch (type) {
    case RM_VDEMUX_STREAM_MPEG1_VIDEO:
    case RM_VDEMUX_STREAM_MPEG2_VIDEO:
      std::fputs("system video mpeg12\n", DetectionLog());
      TakeVideo(t, app, options, info, RM_FORMAT_MPEG2, type, pid, sub);
      break;
    case RM_VDEMUX_STREAM_MPEG4_VIDEO:
      std::fputs("system video mpeg4\n", DetectionLog());
      TakeVideo(t, app, options, info, RM_FORMAT_MPEG4, type, pid, sub);
      break;
    case RM_VDEMUX_STREAM_H264:
      std::fputs("system video h264\n", DetectionLog());
      TakeVideo(t, app, options, info, RM_FORMAT_H264, type, pid, sub);
      break;
    case RM_VDEMUX_STREAM_VC1:
      std::fputs("system video vc1\n", DetectionLog());
      TakeVideo(t, app, options, info, RM_FORMAT_VC1, type, pid, sub);
      break;
    case RM_VDEMUX_STREAM_MPEG1_AUDIO:
    case RM_VDEMUX_STREAM_MPEG2_AUDIO:
    case RM_VDEMUX_STREAM_WMA: {
      static const char* const kText[] = {"system audio mpeg1\n", "system audio mpeg2\n", "system audio wmats\n"};
      std::fputs(kText[type == RM_VDEMUX_STREAM_MPEG1_AUDIO ? 0 : type == RM_VDEMUX_STREAM_MPEG2_AUDIO ? 1 : 2], DetectionLog());
      RMuint32 audioType = type == RM_VDEMUX_STREAM_MPEG1_AUDIO   ? RM_AUDIO_MPEG1
                         : type == RM_VDEMUX_STREAM_MPEG2_AUDIO ? RM_AUDIO_MPEG2
                                                                : RM_AUDIO_WMATS;
      if (FirstAudio(*t)) TakeAudio(t, rec, app, audioType, pid, sub);
      break;
    }
    case RM_VDEMUX_STREAM_AAC_ADTS: {
      std::fputs("system audio aac_adts\n", DetectionLog());
      if (!FirstAudio(*t)) break;
      RMFAudioSpecificInfo aac{};
      // A failing query ends the whole detection with RM_ERROR. A query that succeeds but reports
      // another type only skips this row, so a later audio stream can still be taken.
      if (RMFGetAudioSpecificInfo(rec->detector, RM_AUDIO_AAC_ADTS, &aac) != RM_OK) return RM_ERROR;
      if (aac.type == RM_AUDIO_AAC_ADTS) {
        rec->sample_rate = aac.rate;
        TakeAudio(t, rec, app, RM_AUDIO_AAC_ADTS, pid, sub);
      }
      break;
    }
    case RM_VDEMUX_STREAM_AAC_LATM:
      std::fputs("system audio latm\n", DetectionLog());
      TakeAudio(t, rec, app, RM_AUDIO_AAC_LATM, pid, sub);  // replaces an earlier track
      break;
    case RM_VDEMUX_STREAM_AC3:
    case RM_VDEMUX_STREAM_DTS:
      std::fprintf(DetectionLog(), "system audio %s\n", type == RM_VDEMUX_STREAM_AC3 ? "ac3" : "dts");
      if (!FirstAudio(*t)) break;
      // The rate comes from what was fed before the table is read, normally from
      // DetectionPESCallback. Zero means no audio parameters were recognised, and the stream is
      // left for a later row to fill.
      if (rec->sample_rate == 0) {
        std::fputs("ignore this audio stream, couldn't detect params\n", DetectionLog());
        break;
      }
      TakeAudio(t, rec, app, type == RM_VDEMUX_STREAM_AC3 ? RM_AUDIO_AC3 : RM_AUDIO_DTS, pid, sub);
      break;
    case RM_VDEMUX_STREAM_LPCM:
    case RM_VDEMUX_STREAM_LPCM_ALT: {
      std::fputs("system audio pcm\n", DetectionLog());
      // LPCMCallback must have run during FeedStart, since the rate, sample size and channel count
      // below come only from it.
      if (!FirstAudio(*t) || !rec->lpcm_seen) break;
      TakeAudio(t, rec, app, RM_AUDIO_PCM, pid, sub);
      audio_options* a = app->audio_opt;
      a->pcm_signed = 1;
      a->pcm_msb_first = 1;
      rec->sample_rate = rec->lpcm_rate;
      a->sample_rate = rec->lpcm_rate;
      a->pcm_bits = rec->lpcm_bits;
      // Counts other than one or two leave the mono and stereo options as they were.
      if (rec->lpcm_channels == 1) {
        a->pcm_mono_mode = 3;
        a->pcm_stereo = 0;
      } else if (rec->lpcm_channels == 2) {
        a->pcm_mono_mode = 0;
        a->pcm_stereo = 1;
      }
      break;
    }
    // The other ISO/IEC 13818-1 and private types the player does not play.
    case RM_VDEMUX_STREAM_RESERVED:
    case RM_VDEMUX_STREAM_PRIVATE_SECTIONS:
    case RM_VDEMUX_STREAM_PRIVATE_PES:
    case RM_VDEMUX_STREAM_MHEG:
    case RM_VDEMUX_STREAM_DSMCC:
    case RM_VDEMUX_STREAM_H222_1:
    case RM_VDEMUX_STREAM_DSMCC_A:
    case RM_VDEMUX_STREAM_DSMCC_B:
    case RM_VDEMUX_STREAM_DSMCC_C:
    case RM_VDEMUX_STREAM_DSMCC_D:
    case RM_VDEMUX_STREAM_AUXILIARY:
    case RM_VDEMUX_STREAM_SL_PES:
    case RM_VDEMUX_STREAM_SL_SECTIONS:
    case RM_VDEMUX_STREAM_DSMCC_SYNC:
    case RM_VDEMUX_STREAM_USER_PRIVATE_80:
    case RM_VDEMUX_STREAM_USER_PRIVATE_83:
    case RM_VDEMUX_STREAM_USER_PRIVATE_85:
      std::fputs("system: unsupported stream\n", DetectionLog());
      break;
    default:
      break;
  }
  return RM_OK;
}

// The audio options for the chosen audio type.
void SetAudioOptions(const Taken& t, detection_record* rec, mono_info* app, rfp_stream_info* info) {
  audio_options* a = app->audio_opt;
  RMuint32 codec = 0;
  // Audio recognised in the data counts even if no table row was taken. The type is read from the
  // record in both cases, where TakeAudio may have replaced the detected one.
  if (t.audio || rec->audio_found) {
    const AudioTypeRow* row = FindAudioType(rec->audio_type);
    std::fprintf(DetectionLog(), "audio type is %s\n", row ? row->printed : "unknown");
    if (row) {
      codec = row->codec;
      // ADIF has the value 0, so the absence of a variant needs its own marker, kNoAacVariant; a
      // test for zero would skip ADIF.
      if (row->aacVariant != kNoAacVariant) a->aac_variant = row->aacVariant;
      if (row->wmaParameter != 0) a->wma_parameter = row->wmaParameter;
    }
  }
  // Reached with 0 when there is no audio or its type has no row. Audio is switched off and the
  // codec, rate and output options stay untouched, but detection still succeeds with the video.
  if (codec == 0) {
    app->play_opt->audio_enabled = 0;
    std::fputs("Audio stream not found (sending only video)\n", DetectionLog());
    return;
  }
  a->codec = codec;
  info->audio_type = rec->audio_type;
  if (codec == RM_AUDIO_CODEC_PCM) {
    a->sample_rate = rec->sample_rate;
    a->pcm_enable = 1;
  } else {
    a->bitstream_enable = 1;
  }
  if ((codec == RM_AUDIO_CODEC_AC3 || codec == RM_AUDIO_CODEC_DTS) && app->compressed_audio_out)
    a->output_mode = kCompressedAudioOut;
}

// The file's start, until the streams and the audio are known.
void FeedStart(RMvdemux demux, RMfile file, const detection_record* rec) {
  RMuint8 block[kBlock];
  RMuint32 blocks = 0, count = 0;
  // Feeding goes on until audio is known, 16 blocks have passed and two streams are listed. If one
  // of these never happens, as in a file without audio, it runs to the end of the file, a failed
  // read or the 8 MiB limit.
  while ((!rec->audio_found || blocks < kMinBlocks || count < 2) && blocks < kMaxBlocks) {
    RMuint32 got = 0;
    if (ReadBlock(file, block, &got) != RM_OK) break;
    // Runs DetectionPESCallback and LPCMCallback, which fill the record that the loop condition
    // tests.
    RMvdemuxDemux(demux, block, got, 0);
    blocks++;
    RMvdemuxGetNumberOfStreams(demux, &count);
  }
}

// The stream table: the video and audio streams to play.
RMstatus SelectStreams(RMvdemux demux, detection_record* rec, mono_info* app, const rfp_detect_options* options,
                       rfp_stream_info* info, Taken* t) {
  RMuint32 count = 0;
  RMvdemuxGetNumberOfStreams(demux, &count);
  if (count == 0) return RM_ERROR;
  for (RMuint32 i = 0; i < count; i++) {
    RMuint32 pid = 0, sub = 0, type = 0;
    // A row that cannot be read is skipped, and the remaining rows are still tried.
    if (RMvdemuxGetStreamType(demux, i, &pid, &sub, &type) != RM_OK) continue;
    std::fprintf(DetectionLog(), "stream %lu/%lu (pid %3lu [0x%02lx] subId %3lu [0x%02lx] type %3lu [0x%02lx])\n",
                 static_cast<unsigned long>(i), static_cast<unsigned long>(count - 1), static_cast<unsigned long>(pid),
                 static_cast<unsigned long>(pid), static_cast<unsigned long>(sub), static_cast<unsigned long>(sub),
                 static_cast<unsigned long>(type), static_cast<unsigned long>(type));
    if (SelectStream(type, pid, sub, t, rec, app, options, info) != RM_OK) return RM_ERROR;
  }
  // Video is required: a stream holding only audio fails here, whereas missing audio is accepted.
  return t->video ? RM_OK : RM_ERROR;
}

// One window of the duration scan; true when it found a PTS.
bool ScanWindow(RMvdemux demux, RMfile file, RMFDetector detector, detection_record* rec) {
  // Each window starts at a new place in the file, so the demultiplexer must forget the partial
  // data left from the previous position.
  RMvdemuxResetState(demux);
  const RMuint64 before = rec->highest_pts;
  // Cleared so that only a time stamp from this window counts; DetectionPESCallback sets it again
  // while the blocks are fed.
  rec->pts_seen = 0;
  RMuint8 block[kBlock];
  RMint64 fed = 0;
  RMstatus status = RM_OK;
  // The test includes equality, so full blocks feed 513 times 512, or 262656 bytes. That is one
  // block beyond the window, overlapping the window that was scanned before it.
  while (fed <= kWindow) {
    RMuint32 got = 0;
    status = ReadBlock(file, block, &got);
    if (status != RM_OK) break;
    RMvdemuxDemux(demux, block, got, 0);
    fed += got;
  }
  // After a read failure the highest time stamp goes back to its value before the window, and the
  // window counts as having none. Reaching the end of the file is a normal finish and keeps what
  // was found.
  if (status == kReadFailed) rec->highest_pts = before;
  RMFDetectorReset(detector);
  return rec->pts_seen && status != kReadFailed;
}

// The end of the file, window by window towards its start, for the last time stamp.
void ScanDuration(RMvdemux demux, RMfile file, RMFDetector detector, detection_record* rec) {
  // If the size cannot be had, the scan is left out and SetDuration works with the time stamps
  // from the start of the file alone.
  RMint64 size = 0;
  if (RMSeekFile(file, 0, RM_FILE_SEEK_END) != RM_OK || RMGetCurrentPositionOfFile(file, &size) != RM_OK) return;
  for (RMuint32 k = 1; k <= kMaxWindows; k++) {
    // With a size of 1000000 the first window starts at 737856 and the second at 475712. The
    // fourth would start at -48576 and is moved to 0, which also makes it the last.
    RMint64 start = size - kWindow * static_cast<RMint64>(k);
    if (start < 0) start = 0;  // a short file: the window starts at the beginning
    if (RMSeekFile(file, start, RM_FILE_SEEK_START) != RM_OK) return;
    // Going backwards, the first window with a time stamp ends the search, as the ones before it
    // lie earlier in the file.
    if (ScanWindow(demux, file, detector, rec) || start == 0) return;
  }
}

// Duration and start time from the first and last time stamps.
void SetDuration(const detection_record& rec, mono_info* app) {
  // All ones is the starting value set by detect_system_stream and means that no time stamp came;
  // it is read as 0 here.
  const RMuint64 lowest = rec.lowest_pts == ~0ull ? 0 : rec.lowest_pts;
  // The comparison keeps the unsigned subtraction from wrapping when there is no range.
  const RMuint64 span = rec.highest_pts > lowest ? rec.highest_pts - lowest : 0;
  // MPEG time stamps tick at 90 kHz, thus 90 per ms: 90000 to 990000 gives a duration of 10000 ms
  // and a start time of 1000 ms.
  app->play_opt->duration_ms = span / 90;
  if (app->play_opt->duration_ms) app->video_opt->start_time_ms = lowest / 90;
}

// Removes the ids chosen for an earlier file, since TakeVideo and TakeAudio write only what they
// find. The stream type is left alone because detect_system_stream creates the demultiplexer from
// it.
void ClearDemuxSettings(demux_options* d) {
  d->audio_substream = 0;
  d->video_pid = d->audio_pid = d->subtitle_pid = 0;
  d->video_sub_id = d->audio_sub_id = d->pcr_pid = 0;
}

}  // namespace

// Called from within RMvdemuxDemux, both while the start is fed and during the duration scan. It
// recognises audio until a type is settled, and it tracks the time stamp range throughout.
void DetectionPESCallback(const RMuint8* data, RMuint32 size, RMuint64 pts, RMuint32 ptsValid, RMuint32 dataKind,
                          RMuint32 streamId, RMuint32 pid, void* context) {
  (void)streamId;
  (void)pid;
  detection_record* rec = static_cast<detection_record*>(context);
  if (dataKind == kAudioKind && !rec->audio_found) {
    // Saturates at the largest 32-bit value; a wrapped total would fall below the threshold again
    // and hold back an unconfirmed type.
    rec->audio_bytes = size > ~0u - rec->audio_bytes ? ~0u : rec->audio_bytes + size;
    RMuint32 type = 0, rate = 0, channels = 0;
    RMuint8 found = 0;
    RMFDetectAudio(rec->detector, data, size, &type, &rate, &channels, &found);
    // A confirmed type is taken at once. An unconfirmed one needs 65536 bytes in total: with
    // packets of 2048 bytes it is refused 31 times and accepted on the 32nd.
    if (found && !(rec->audio_bytes < kUnconfirmedExamined && type == RM_AUDIO_UNCONFIRMED)) {
      rec->audio_found = 1;
      rec->audio_type = type;
      rec->sample_rate = rate;
      rec->audio_channels = channels;
    }
  }
  // Time stamps count for every kind of data, not just audio, so the range spans all streams
  // delivered here.
  if (ptsValid) {
    if (pts > rec->highest_pts) rec->highest_pts = pts;
    if (pts < rec->lowest_pts) rec->lowest_pts = pts;
    rec->pts_seen = 1;
  }
}

void LPCMCallback(void* context, RMuint32 subId, RMuint32 sampleRate, RMuint32 channels, RMuint32 bitsPerSample) {
  (void)subId;
  detection_record* rec = static_cast<detection_record*>(context);
  // These fields follow the latest header on each call, unlike the detection result below, which
  // is set once. SelectStream takes the PCM options from them.
  rec->lpcm_seen = 1;
  rec->lpcm_channels = static_cast<RMuint8>(channels);
  rec->lpcm_rate = sampleRate;
  rec->lpcm_bits = bitsPerSample;
  // The LPCM header names the audio: the start scan need not go on feeding
  // the audio detector, which finds no frame in PCM (only, after 64 KiB, an
  // unconfirmed guess).
  if (!rec->audio_found) {
    rec->audio_found = 1;
    rec->audio_type = RM_AUDIO_PCM;
    if (!rec->sample_rate) rec->sample_rate = sampleRate;
    rec->audio_channels = channels;
  }
}

RMstatus detect_system_stream(RMFDetector detector, RMfile file, mono_info* app, const rfp_detect_options* options,
                              rfp_stream_info* info) {
  // The order of the steps matters from here on: feeding fills the record, the stream table is
  // then read against it, the audio options need the chosen stream, and the duration scan comes
  // last because it moves the file position and resets the demultiplexer.
  ClearDemuxSettings(app->demux_opt);
  detection_record rec{};
  rec.detector = detector;
  DemuxHandle dh;
  if (RMCreateVdemux(&dh.demux, app->demux_opt->stream_type) != RM_OK || !dh.demux) return RM_ERROR;
  RMvdemuxSetType(dh.demux, app->demux_opt->stream_type);
  RMvdemuxReset(dh.demux);
  RMvdemuxSetVideoStream(dh.demux, 0, 0);
  RMvdemuxSetAudioStream(dh.demux, 0, 0);
  RMvdemuxSetCallbackData(dh.demux, DetectionPESCallback, &rec);
  RMvdemuxSetAudioCallbacks(dh.demux, nullptr, LPCMCallback, nullptr, nullptr);
  // The record starts zeroed, and no time stamp is below 0, so the minimum has to start at the top
  // of the range.
  rec.lowest_pts = ~0ull;
  RMFDetectorReset(detector);
  if (RMSeekFile(file, 0, RM_FILE_SEEK_START) != RM_OK) return RM_ERROR;
  FeedStart(dh.demux, file, &rec);
  Taken taken;
  if (SelectStreams(dh.demux, &rec, app, options, info, &taken) != RM_OK) return RM_ERROR;
  SetAudioOptions(taken, &rec, app, info);
  ScanDuration(dh.demux, file, detector, &rec);
  SetDuration(rec, app);
  return dh.Release() == RM_OK ? RM_OK : RM_ERROR;
}
