// The file player object: construction and teardown, Open and Close, the
// main loop's pass, state changes, stream information and queries.
#include "player/file_player.h"
#include "player/subtitle_osd.h"

#include <sys/mount.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "base/mount_point.h"
#include "base/player_host.h"
#include "common/mount.h"
#include "player/decoder_iface.h"
#include "player/picture_model.h"

// The kind of the current play. Stop resets it, and StartRun saves it across the stop of the
// previous run.
std::atomic<RMint32> p_media_type{kMediaTypeNone};

mono_info app_params;
playback_options play_opt;
video_options video_opt;
audio_options audio_opt[2];
demux_options demux_opt;
osd_subt_record osd_subt;

extern typeKelvaroContext* g_hook_context;

// Set per thread, so the join functions can tell that they run on the playback thread, which must
// not wait for itself.
thread_local bool RMfilePlayer::s_onPlaybackThread = false;

namespace {

// Path buffers of Open and kq_Open.
char g_open_path[kOpenPathMax + 1];
// Static storage, because play_opt.path points here and the playback thread reads it after the
// opening call has returned.
char g_kq_open_path[kOpenPathMax + 1];
// The current "PlaybackThread", null when none; guarded by the player's lock.
RMthread g_thread = nullptr;

// A disc's file system: UDF, else ISO 9660; read-only, no set-user-id.
void MountDisc(const typeKelvaroContext* ctx) {
  const unsigned long flags = MS_RDONLY | MS_NOSUID;
  const char* device = ctx->mediaDevice ? ctx->mediaDevice : "";
  if (kv::Mount(device, MOUNT_POINT, "udf", flags) == 0) return;
  if (kv::Mount(device, MOUNT_POINT, "iso9660", flags) == 0) return;
  perror("mount");
}

// Builds a little-endian word byte by byte, so the offset need not be aligned: 10 0E 00 00 (hex)
// gives 0x0E10, or 3600. The caller must keep offset + 3 inside the array.
RMuint32 WordAt(const RMuint8* bytes, size_t offset) {
  return static_cast<RMuint32>(bytes[offset]) | static_cast<RMuint32>(bytes[offset + 1]) << 8 |
         static_cast<RMuint32>(bytes[offset + 2]) << 16 | static_cast<RMuint32>(bytes[offset + 3]) << 24;
}

// Safe to call when the queue exists already. If two callers race, the exchange lets one queue in
// and the loser deletes its own.
void CreateQueue(std::atomic<RMcoreQueue>& slot) {
  if (slot.load()) return;
  RMcoreQueue made = RMCreateCoreQueue(kRemoteQueueEntries);
  RMcoreQueue none = nullptr;
  if (!slot.compare_exchange_strong(none, made)) RMDeleteCoreQueue(made);
}

}  // namespace

RMfilePlayer::RMfilePlayer(typeKelvaroContext* ctx)
    : RMmediaPlayerIface(ctx, MEDIA_PLAYER_FILE), m_external(ctx) {
  g_hook_context = ctx;
  m_detector = RMFDetectorCreate();
  if (ctx->discState != 0) MountDisc(ctx);
  CreateQueue(remote_cmd_queue);
  CreateQueue(remote_param_queue);
  m_external.init("/tmp/test_rmfp_sock_path");
  // Starts at 0, so the first wait on it blocks until somebody posts.
  sem_init(&m_playbackSem, 0, 0);
}

// The run is stopped and joined before anything it uses goes away.
RMfilePlayer::~RMfilePlayer() {
  StopRunAndJoin();
  // The slot is emptied by the same step that yields the queue, so a later load sees null and not
  // a deleted queue.
  RMDeleteCoreQueue(remote_cmd_queue.exchange(nullptr));
  RMDeleteCoreQueue(remote_param_queue.exchange(nullptr));
  Close();
  // Unmounting comes after the run has ended and Close has been called, because open files would
  // keep the disc busy.
  if (m_context->discState != 0 && kv::Unmount(MOUNT_POINT) != 0) perror("umount");
  if (m_detector) RMFDetectorDestruct(m_detector);
  m_detector = nullptr;
  SendMessage(KELVARO_MESSAGE_PLAYER_CLOSED, nullptr);
  m_external.uninit();
  sem_destroy(&m_playbackSem);
  // Another player may have set its own context since; only ours is cleared.
  if (g_hook_context == m_context) g_hook_context = nullptr;
}

// Takes the thread handle out under the lock, so only one caller can join it. The wait itself
// happens without the lock, since the ending thread may need that lock in SetState.
void RMfilePlayer::JoinPlaybackThread() {
  if (s_onPlaybackThread) return;
  RMthread thread = nullptr;
  {
    std::lock_guard<std::mutex> lock(m_threadLock);
    thread = g_thread;
    g_thread = nullptr;
  }
  if (thread) RMWaitForThreadToFinish(thread);
}

// Asks the run to end and blocks until it has. On the playback thread it does nothing, because the
// thread would wait for itself.
void RMfilePlayer::StopRunAndJoin() {
  if (s_onPlaybackThread) return;
  {
    std::lock_guard<std::mutex> lock(m_threadLock);
    if (!g_thread) return;
  }
  m_quit = true;
  if (m_state != MEDIA_PLAYER_CLOSE && m_state != MEDIA_PLAYER_STOP) InterpretCommand(RM_HW_STOP, nullptr);
  // The run may still be starting: keep telling it until its thread ends.
  while (m_runActive) {
    m_external.stop();
    RMcoreQueue letters = remote_cmd_queue.load();
    // A 'q' is added only to an empty queue, so the loop does not pile up letters, one every 20
    // ms, while the run is slow to read them.
    if (letters && RMGetCountCoreQueue(letters) == 0) {
      RMInsertLastCoreQueue(letters, reinterpret_cast<void*>(static_cast<uintptr_t>('q')));
    }
    RMMicroSecondSleep(20000);
  }
  JoinPlaybackThread();
}

RMstatus RMfilePlayer::Reset() { return RM_ERROR; }

RMstatus RMfilePlayer::Open(char* path) { return StartRun(path, false); }

RMstatus RMfilePlayer::kq_Open(char* path) { return StartRun(path, true); }

// The list is stored before kq_Open, as that call starts the thread that will use it.
RMstatus RMfilePlayer::OpenPictureShow(char* path, void* playList) {
  m_pictureList = playList;
  return kq_Open(path);
}

// Common path of Open and kq_Open; model picks the path buffer and the thread's entry. The old run
// is joined before the options are reset, because it works on the same globals. RM_OK means that
// the thread was created, not that the file plays.
RMstatus RMfilePlayer::StartRun(char* path, bool model) {
  if (!path) return RM_ERROR;
  const size_t length = strlen(path);
  // The buffers hold kOpenPathMax characters and the terminator, so a path of exactly that length
  // still fits; a longer one is refused before the current run is disturbed.
  if (length > kOpenPathMax) {
    printf("RMfilePlayer::Open: path too long (%zu)\n", length);
    return RM_ERROR;
  }
  printf("RMfilePlayer::Open(%s)\n", path);
  // A live run stops first, and its end-of-stream flag is not the new play's.
  // The kind the controller set for this file survives the stop.
  const RMint32 kind = p_media_type;
  StopRunAndJoin();
  p_media_type = kind;
  m_endOfStream = 0;
  // Letters no run read (a 'q' during an external play) would end this one.
  ClearCoreQueue(remote_cmd_queue.load());
  ClearCoreQueue(remote_param_queue.load());

  osd_subt = osd_subt_record{};
  video_opt = video_options{};
  play_opt = playback_options{};
  audio_opt[0] = audio_options{};
  audio_opt[1] = audio_options{};
  demux_opt = demux_options{};
  app_params = mono_info{};
  init_playback_options(&play_opt);
  init_video_options(&video_opt);
  init_audio_options2(audio_opt, 2);
  char* buffer = model ? g_kq_open_path : g_open_path;
  snprintf(buffer, kOpenPathMax + 1, "%s", path);
  play_opt.path = buffer;
  if (model) {
    // The thread is joined: nobody waits on the semaphore.
    sem_destroy(&m_playbackSem);
    sem_init(&m_playbackSem, 0, 0);
    m_slidePause = 0;
  }

  m_opened = 1;
  m_stopPending = 0;
  m_quit = false;
  // Set before the thread exists: a very short run could otherwise end first and its mark be
  // overwritten.
  m_runActive = true;
  // Held while the thread is created, so whoever takes this lock next finds g_thread already
  // stored.
  std::lock_guard<std::mutex> lock(m_threadLock);
  g_thread = RMCreateThread("PlaybackThread", model ? kq_PlaybackThreadEntry : PlaybackThreadEntry, this);
  if (!g_thread) {
    m_runActive = false;
    return RM_ERROR;
  }
  return RM_OK;
}

// Holds one request at a time: while one is waiting, further ones are dropped. Any value other
// than kPictureRequestPrevious counts as next.
void RMfilePlayer::RequestPicture(RMuint32 request) {
  std::lock_guard<std::recursive_mutex> lock(m_slideMutex);
  if (m_slideRequest & (kSlideRequestPrevious | kSlideRequestNext)) return;
  m_slideRequest |= request == kPictureRequestPrevious ? kSlideRequestPrevious : kSlideRequestNext;
  if (sem_t* wake = m_requestWake.load()) sem_post(wake);
}

// The new state is set before the post, so the woken run already sees it.
void RMfilePlayer::kq_push_pull_model_reset(RMuint32 state) {
  if (RMplayerHost* host = PlayerHost(m_context)) host->kq_setSlideShow(state);
  sem_post(&m_playbackSem);
}

// Without a host the answer is 0, which the callers take as no slide show.
RMuint32 RMfilePlayer::SlideShowState() const {
  RMplayerHost* host = PlayerHost(m_context);
  return host ? host->GetSlideShowState() : 0;
}

RMstatus RMfilePlayer::Close() { return Close(0); }

// Closing takes stages. A player that is not stopped is only told to stop and RM_OK is returned,
// so the caller must call again once the state is STOP. Only then is the thread joined and the
// state set to CLOSE.
RMstatus RMfilePlayer::Close(RMuint32 flag) {
  if (m_state == MEDIA_PLAYER_CLOSE) {
    // Opened, but the state has not left CLOSE yet: the stop is noted here and carried out by
    // ProcessData.
    if (m_opened) {
      m_stopPending = 1;
      m_opened = 0;
    }
    return RM_OK;
  }
  if (m_state != MEDIA_PLAYER_STOP) {
    InterpretCommand(RM_HW_STOP, nullptr);
    return RM_OK;
  }
  // Stop only ends an mkv's external play; any other would keep the join
  // waiting for the player's own end.
  if (p_run_other_player) m_external.stop();
  // Joined before the sub-picture source is closed, so the run cannot still be using it.
  JoinPlaybackThread();
  const RMstatus status = osd_subt.source ? RMCloseSPU() : RM_OK;
  SetState(MEDIA_PLAYER_CLOSE, &flag);
  return status;
}

// An mkv is played by the external player and is stopped through it. Any other run gets a 'q',
// except a slide show, which SetState ends through the semaphore.
RMstatus RMfilePlayer::Stop() {
  if (p_media_type == kMediaTypeMkv) {
    p_StopFile_rmfp();
    p_media_type = kMediaTypeNone;
    return RM_OK;
  }
  p_media_type = kMediaTypeNone;
  if (SlideShowState() == 0) {
    // The letter itself is stored in the pointer value, so there is no memory to free.
    RMstatus status = RMInsertLastCoreQueue(remote_cmd_queue.load(), reinterpret_cast<void*>(static_cast<uintptr_t>('q')));
    if (status != RM_OK) return status;
  }
  SetState(MEDIA_PLAYER_STOP, nullptr);
  return RM_OK;
}

// The state goes to the context's current player, which may be another object than this one.
RMstatus RMfilePlayer::p_StopFile_rmfp() {
  printf("---TEVO:%s:%s:%d\n", "fileplayer", "p_StopFile_rmfp", 2161);
  RMmediaPlayerIface* current = m_context->player ? m_context->player : this;
  current->SetState(MEDIA_PLAYER_STOP, nullptr);
  p_quit_sync_player();
  p_run_other_player = 0;
  return RM_OK;
}

RMstatus RMfilePlayer::ProcessData() {
  // Reading and clearing are one step, so each end of stream is handled once.
  if (m_endOfStream.exchange(0)) {
    // STOP must be set before Close, which would otherwise only ask for a stop and return.
    SetState(MEDIA_PLAYER_STOP, nullptr);
    Close();
    return RM_OK;
  }
  if (m_stopPending) {
    InterpretCommand(RM_HW_STOP, nullptr);
    // The request stays pending until STOP is really reached, so it is repeated on each pass.
    if (m_state == MEDIA_PLAYER_STOP) m_stopPending = 0;
  }
  return RM_OK;
}

// A slide show is ended before STOP or CLOSE is announced. The show's state is cleared first, so
// the woken run finds it off.
void RMfilePlayer::SetState(typeMediaPlayerSate state, void* parameter) {
  if ((state == MEDIA_PLAYER_CLOSE || state == MEDIA_PLAYER_STOP) && SlideShowState() != 0) {
    if (RMplayerHost* host = PlayerHost(m_context)) host->kq_setSlideShow(0);
    // A picture run waits on the semaphore; on its own thread it is only woken.
    bool running = false;
    {
      // Held only for the look at g_thread: JoinPlaybackThread takes the same lock, and it is not
      // recursive.
      std::lock_guard<std::mutex> lock(m_threadLock);
      running = g_thread != nullptr;
    }
    if (running) {
      sem_post(&m_playbackSem);
      JoinPlaybackThread();
    }
  }
  UpdateMediaInfo();
  RMmediaPlayerIface::SetState(state, parameter);
}

// Sends the time in whole seconds for the sample type that SetSampleType chose. Without a front
// panel or a decoder it fails and sends nothing.
RMstatus RMfilePlayer::UpdateDisplayInfo() {
  RMdecoderIface* decoder = m_context->decoder;
  if (m_context->frontPanel < 0 || !decoder) return RM_ERROR;
  RMuint64 time = 0;
  RMstatus status = decoder->GetTimeDisplayedFrame(static_cast<RMSampleType>(m_sampleType), &time);
  if (status != RM_OK) return status;
  SendMessage(KELVARO_MESSAGE_DISPLAY_INFO, &time);
  return RM_OK;
}

// data is an RMuint32 for each query handled here. For the seek position it is also the input, and
// it is overwritten only on success.
RMstatus RMfilePlayer::GetInfo(typeKelvaroMessage query, void* data) {
  if (!data) return RM_ERROR;
  RMuint32* out = static_cast<RMuint32*>(data);
  // The external player knows the length of what it plays; detection did
  // not look at the file.
  const RMuint32 externalMs = p_run_other_player ? m_external.total_time_ms() : 0;
  std::lock_guard<std::mutex> lock(m_infoLock);
  switch (query) {
    case KELVARO_MESSAGE_TOTAL_TIME:
      // The length comes from the first source that has one: play_opt, the external player, then
      // the stream information of kind 1 or 2. Milliseconds are cut to seconds, so 125900 gives
      // 125.
      if (externalMs != 0 && play_opt.duration_ms == 0) {
        *out = externalMs / 1000;
        return RM_OK;
      }
      if (play_opt.duration_ms != 0) {
        *out = static_cast<RMuint32>(play_opt.duration_ms / 1000);
        return RM_OK;
      }
      if (m_streamInfoKind == 1) {
        *out = WordAt(m_streamInfo, 536);
        return RM_OK;
      }
      if (m_streamInfoKind == 2) {
        *out = WordAt(m_streamTimes, 12);
        return RM_OK;
      }
      return RM_ERROR;
    case KELVARO_MESSAGE_SEEK_POSITION: {
      RMuint32 position = 0;
      RMstatus status = asf_get_real_seek_position(app_params.asf_handle, *out, &position);
      if (status == RM_OK) *out = position;
      return status;
    }
    case KELVARO_MESSAGE_STREAM_COUNT:
      *out = m_streamInfoKind == 1 ? WordAt(m_streamInfo, 12) : 0;
      return RM_OK;
    default:
      return RM_NOTIMPLEMENTED;
  }
}

// Audio is preferred; video is used when there is no decoder or it cannot give an audio time.
void RMfilePlayer::SetSampleType() {
  m_sampleType = RM_SAMPLE_AUDIO;
  RMuint64 time = 0;
  RMdecoderIface* decoder = m_context->decoder;
  if (!decoder || decoder->GetTimeDisplayedFrame(RM_SAMPLE_AUDIO, &time) != RM_OK) m_sampleType = RM_SAMPLE_VIDEO;
}

// Copies the record, so the caller may free it afterwards. Null clears all that is stored. For
// kind 1 the body must be at least as long as m_streamInfo.
RMstatus RMfilePlayer::SetStreamInfo(RMFileStreamInfo* info) {
  bool logo = false;
  bool announce = false;
  {
    std::lock_guard<std::mutex> lock(m_infoLock);
    if (!info) {
      m_streamInfoKind = 0;
      memset(m_streamInfo, 0, sizeof m_streamInfo);
      memset(m_streamTimes, 0, sizeof m_streamTimes);
      return RM_OK;
    }
    m_streamInfoKind = info->kind;
    if (info->kind == 1) {
      memcpy(m_streamInfo, info->body, sizeof m_streamInfo);
      logo = m_streamInfo[17] != 0;
      announce = m_streamInfo[16] == 0;
    } else if (info->kind == 2) {
      memcpy(m_streamTimes, info->body, sizeof m_streamTimes);
    }
  }
  // Sent after the lock is released: a receiver that asks for stream information takes the same
  // lock and would block for ever.
  if (logo) SendMessage(KELVARO_MESSAGE_CODEC_LOGO, nullptr);
  if (announce) SendMessage(KELVARO_MESSAGE_STREAM_INFO, nullptr);
  return RM_OK;
}

RMuint32 RMfilePlayer::StreamInfoKind() {
  std::lock_guard<std::mutex> lock(m_infoLock);
  return m_streamInfoKind;
}

// An offset past the end reads as 0, which cannot be told from a stored 0.
RMuint8 RMfilePlayer::StreamInfoByte(RMuint32 offset) {
  std::lock_guard<std::mutex> lock(m_infoLock);
  return offset < sizeof m_streamInfo ? m_streamInfo[offset] : 0;
}

// The caller's buffer must hold kAudioStreamIdSize bytes. It is emptied first, so after a failure
// it holds an empty string. The bytes 'e' 0 'n' 0 become "en".
RMstatus RMfilePlayer::GetAudioStreamID(RMuint8 stream, char* text) {
  if (!text) return RM_ERROR;
  text[0] = 0;
  asf_language_record record{};
  record.stream_number = stream;
  if (asf_get_audio_languageId(app_params.asf_handle, &record) != RM_OK) return RM_ERROR;
  // The low bytes of the UTF-16 characters, within the caller's buffer.
  size_t n = 0;
  for (RMuint32 i = 0; record.text && i < record.length && n + 1 < kAudioStreamIdSize; i += 2) {
    text[n++] = static_cast<char>(record.text[i]);
  }
  text[n] = 0;
  return n > 0 ? RM_OK : RM_ERROR;
}

RMstatus RMfilePlayer::GetCurrentAudioStream(RMuint8* stream) {
  if (!stream) return RM_ERROR;
  RMuint32 number = 0;
  RMstatus status = asf_get_current_audio_stream(app_params.asf_handle, &number);
  // Only the low byte is passed on, and the caller's value stays untouched on failure.
  if (status == RM_OK) *stream = static_cast<RMuint8>(number);
  return status;
}
