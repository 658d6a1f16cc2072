// The file player: plays local files, folder items and media-server URLs.
// Keys become letters for the SDK's sample player or commands for the
// external player; each Open runs one "PlaybackThread".
#pragma once

#include <semaphore.h>

#include <atomic>
#include <mutex>

#include "player/media_player_iface.h"
#include "player/test_rmfp_client.h"
#include "rmcore.h"
#include "rmdetector.h"
#include "rmfilestream.h"
#include "rmsampleplayer.h"

// Kind of the next file: 1 video, 2 music, 3 picture, 5 an mkv video; 0 after Stop.
extern std::atomic<RMint32> p_media_type;
// The values of p_media_type.
constexpr RMint32 kMediaTypeNone = 0;     // after Stop
constexpr RMint32 kMediaTypeVideo = 1;    // a video file (before the mkv check)
constexpr RMint32 kMediaTypeMusic = 2;    // a music file
constexpr RMint32 kMediaTypePicture = 3;  // a picture
constexpr RMint32 kMediaTypeMkv = 5;      // an mkv video, played by the external player
// Set while the external player plays a file.
extern std::atomic<RMuint8> p_run_other_player;

// Letters (one byte each) and 32-bit numbers for the SDK's terminal hooks,
// 16 entries each; made by the first player, deleted by its destructor.
constexpr RMuint32 kRemoteQueueEntries = 16;
extern std::atomic<RMcoreQueue> remote_cmd_queue;
extern std::atomic<RMcoreQueue> remote_param_queue;

// Run record and option blocks of the current run (one run at a time).
extern mono_info app_params;
extern playback_options play_opt;
extern video_options video_opt;
extern audio_options audio_opt[2];
extern demux_options demux_opt;

// Subtitle OSD record: the OSD source (null when closed), then for each of
// the two pictures its mapping, size, physical address and use bytes.
struct osd_subt_picture {
  void* mapped;
  RMuint32 size;
  RMuint32 physical;
  RMuint8 inUse;
  RMuint8 cleared;
};
struct osd_subt_record {
  void* source;
  osd_subt_picture pictures[2];
  RMuint32 width;
  RMuint32 height;
};
extern osd_subt_record osd_subt;

// Longest path Open takes (its buffer holds this and the 0).
constexpr size_t kOpenPathMax = 1023;

// Removes entries until the queue answers other than RM_OK.
void ClearCoreQueue(RMcoreQueue queue);

struct osd_picture_info;
struct osd_display_options;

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
  RMstatus UpdateDisplayInfo() override;
  RMstatus UpdateMediaInfo() override;
  void SetState(typeMediaPlayerSate state, void* parameter) override;
  RMstatus GetInfo(typeKelvaroMessage query, void* data) override;
  void SetSampleType() override;
  RMstatus SetStreamInfo(RMFileStreamInfo* info) override;
  RMstatus GetAudioStreamID(RMuint8 stream, char* text) override;
  RMstatus GetCurrentAudioStream(RMuint8* stream) override;

  // Opens the first picture of a slide show: the playback thread runs the
  // picture model until the show ends.
  RMstatus kq_Open(char* path);
  RMstatus OpenPictureShow(char* path, void* playList) override;
  // Picture model controls of the key filter.
  void kq_setPause(RMuint8 value) override { m_slidePause = value; }
  void RequestPicture(RMuint32 request) override;
  void kq_push_pull_model_reset(RMuint32 state) override;
  // Runs the picture model over the controller's play list until the show
  // ends (on the playback thread); 0.
  RMint32 kq_push_pull_model(DCCContextInfo* display, osd_picture_info* description, DCCOSDProfile* profile,
                             DCCVideoSource** source, osd_display_options* options);
  // The controller's picture show state (0 without a controller).
  RMuint32 SlideShowState() const;

  RMstatus Close(RMuint32 flag);
  void SetEOS() { m_endOfStream = 1; }
  void FlagDiscError() { SendMessage(KELVARO_MESSAGE_DRIVE_ERROR, nullptr); }
  RMstatus p_StopFile_rmfp();

  // Plays a file or URL through the external player and waits for its end.
  RMstatus p_PlayFile_rmfp(char* path);

  // Bodies of the "PlaybackThread"; `player` is the RMfilePlayer. The kq_
  // forms run the picture model for pictures.
  static void* PlaybackThreadEntry(void* player);
  static void* kq_PlaybackThreadEntry(void* player);
  RMstatus PlayFile(mono_info* app, const RMuint8 options[3]);
  RMstatus kq_PlayFile(mono_info* app, const RMuint8 options[3]);
  RMstatus p_rfp_play(mono_info* app, rfp_application application);
  RMstatus kq_rfp_play(mono_info* app, rfp_application application);

  // Stream information the SDK reported: kind, and the kind-1 word at byte 12.
  RMuint32 StreamInfoKind();
  RMuint8 StreamInfoByte(RMuint32 offset);

  // The external player client, listening on "/tmp/test_rmfp_sock_path".
  c_test_rmfp m_external;
  // Sample kind of the displayed-frame time.
  RMuint32 m_sampleType = RM_SAMPLE_AUDIO;
  // Duration of the play options and the play position (milliseconds).
  RMuint64 m_durationMs = 0;
  RMuint64 m_positionMs = 0;

  // Picture model controls: the controller's play list, pause and request.
  void* m_pictureList = nullptr;
  std::atomic<RMuint8> m_slidePause{0};
  std::recursive_mutex m_slideMutex;
  RMuint32 m_slideRequest = 0;
  // While a stepped show runs: posted by a request so it is served at once
  // (set and cleared under m_slideMutex).
  std::atomic<sem_t*> m_requestWake{nullptr};
  // Ends a picture model run.
  sem_t m_playbackSem{};

  std::atomic<RMuint8> m_endOfStream{0};
  RMuint8 m_opened = 0;
  RMuint8 m_stopPending = 0;

 private:
  RMstatus KeySdk(RMremoteKey key, RMint32 value);
  RMstatus KeyExternal(RMremoteKey key, RMint32 value);
  RMstatus Wind(RMremoteKey key);
  RMstatus WindExternal(RMremoteKey key);
  RMstatus Jump(typeMediaPlayerSate state, RMint8 speed, RMstatus (c_test_rmfp::*command)(RMuint32),
                RMuint32 value);
  // Takes g_thread under m_threadLock, zeroes it and joins (never on the
  // playback thread itself).
  void JoinPlaybackThread();
  // Ends a live run: STOP as Close sends it, the external player told to
  // quit and 'q' offered until the thread is done; then joins.
  void StopRunAndJoin();
  // Open and kq_Open (`model`): the blocks, the path, the thread.
  RMstatus StartRun(char* path, bool model);
  // The thread body and PlayFile of both forms.
  static void* RunPlayback(RMfilePlayer* self, bool model);
  RMstatus PlayDetected(mono_info* app, const RMuint8 options[3], bool model);
  RMstatus RunApplication(mono_info* app, rfp_application application, bool model);

  std::mutex m_infoLock;  // guards the stream-information copies
  RMuint32 m_streamInfoKind = 0;
  RMuint8 m_streamInfo[RM_FILE_STREAM_INFO_SIZE] = {};
  RMuint8 m_streamTimes[RM_FILE_STREAM_TIMES_SIZE] = {};
  RMFDetector m_detector = nullptr;

  // Set on the playback thread: it never joins itself.
  static thread_local bool s_onPlaybackThread;
  std::mutex m_threadLock;            // guards g_thread
  std::atomic<bool> m_runActive{false};  // the playback thread has not ended yet
  std::atomic<bool> m_quit{false};       // a stop came before the run started
};

// The hooks the SDK calls by name are declared in rmsampleplayer.h and
// defined in file_player_hooks.cpp.
