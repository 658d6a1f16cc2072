// The abstract media player the main loop and the controller drive.
#pragma once

#include <memory>

#include "base/context.h"

struct RMFileStreamInfo;

// Data of message 600: the elapsed play time in whole seconds, then a
// second word (0 from the external player).
struct typeKelvaroFileInfo {
  RMuint32 playTime;
  RMuint32 info;
};

// Capacity of GetAudioStreamID's text: at most 63 characters and the 0.
constexpr size_t kAudioStreamIdSize = 64;

// Data of message 589: the new state and the caller's parameter.
struct typePlayerStateMessage {
  typeMediaPlayerSate state;
  void* parameter;
};

class RMmediaPlayerIface {
 public:
  RMmediaPlayerIface(typeKelvaroContext* ctx, typeMediaPlayer type)
      : m_context(ctx), m_type(type) {}
  virtual ~RMmediaPlayerIface() = default;

  typeMediaPlayer GetType() const { return m_type; }

  virtual RMstatus InterpretCommand(RMremoteKey key, void* parameter) = 0;
  virtual RMstatus Reset() = 0;
  virtual RMstatus ProcessData() = 0;
  virtual RMstatus Open(char* path) = 0;
  virtual RMstatus Close() = 0;
  virtual RMstatus Stop() = 0;
  virtual typeMediaPlayerSate GetState() { return m_state; }
  virtual RMstatus UpdateDisplayInfo() { return RM_ERROR; }
  virtual RMstatus GetParameters(void** out) {
    (void)out;
    return RM_ERROR;
  }
  virtual RMstatus UpdateMediaInfo() { return RM_ERROR; }
  // Opens the first picture of a picture show over the controller's play
  // list (`playList`); only the file player shows pictures that way.
  virtual RMstatus OpenPictureShow(char* path, void* playList) {
    (void)path;
    (void)playList;
    return RM_ERROR;
  }
  virtual void SetState(typeMediaPlayerSate state, void* parameter);
  virtual RMstatus GetInfo(typeKelvaroMessage query, void* data) {
    (void)query;
    (void)data;
    return RM_NOTIMPLEMENTED;
  }
  virtual RMstatus GetBookmark(RMuint8* buffer, RMuint32 size) {
    (void)buffer;
    (void)size;
    return RM_ERROR;
  }
  virtual RMstatus ResumeBookmark(RMuint8* buffer) {
    (void)buffer;
    return RM_ERROR;
  }
  virtual RMuint32 GetDiscID() { return 0; }
  // `text` holds kAudioStreamIdSize bytes.
  virtual RMstatus GetAudioStreamID(RMuint8 stream, char* text) {
    (void)stream;
    (void)text;
    return RM_NOTIMPLEMENTED;
  }
  virtual RMstatus GetCurrentAudioStream(RMuint8* stream) {
    (void)stream;
    return RM_NOTIMPLEMENTED;
  }
  virtual void SetSampleType() {}
  virtual RMstatus SetStreamInfo(RMFileStreamInfo* info) {
    (void)info;
    return RM_ERROR;
  }
  virtual RMint32 GetUserInputFromRemote(RMremote* remote, RMuint8 singleDigit);
  virtual RMint8 GetSpeed() { return static_cast<RMint8>(m_speed); }
  virtual RMstatus SendMessage(typeKelvaroMessage message, void* data);
  virtual RMbool IsMenu() { return 0; }
  virtual RMbool IsRepeatDisc() { return 0; }
  virtual RMbool IsRepeatTitle() { return 0; }
  virtual RMbool IsRepeatChapter() { return 0; }
  virtual RMbool IsRepeatA() { return 0; }
  virtual RMbool IsRepeatAB() { return 0; }
  virtual RMbool IsRepeatTrack() { return 0; }
  virtual RMbool IsRepeatTracks() { return 0; }
  virtual RMbool IsRepeatEntry() { return 0; }
  virtual RMbool IsRepeatRandom() { return 0; }
  virtual RMbool IsRepeatNone() { return 1; }
  // The picture model (pictures shown one at a time): pause it (1) or go on
  // (0), ask for the previous or next picture (ignored while a request
  // waits), restart it (1: as a slide show). Players without one ignore them.
  enum : RMuint32 { kPictureRequestPrevious = 1, kPictureRequestNext = 2 };
  virtual void kq_setPause(RMuint8 value) { (void)value; }
  virtual void RequestPicture(RMuint32 request) { (void)request; }
  virtual void kq_push_pull_model_reset(RMuint32 state) { (void)state; }

 protected:
  typeKelvaroContext* m_context;
  RMuint32 m_speed = 1;
  RMuint32 m_lastSpeed = 0;
  typeMediaPlayerSate m_state = MEDIA_PLAYER_CLOSE;
  typeMediaPlayer m_type;
};

// 1 when the disc type needs a player of another kind than the current one
// (or there is none), else 0.
RMuint32 IsNewDiscMedia(typeKelvaroContext* ctx);

// The context owns its player through `player`; this is the one place that
// hands one over and deletes the previous one (null: none follows).
void ReplaceMediaPlayer(typeKelvaroContext* ctx, std::unique_ptr<RMmediaPlayerIface> next);
