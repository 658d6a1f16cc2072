// The ASF handles of live runs and the queries on them. A handle is a
// token compared against the registry's entries, never dereferenced; a
// query holds the registry's lock while it reads the source, so a run that
// unregisters waits for the query to finish.
#include <cstdint>
#include <mutex>
#include <vector>

#include "rmsampleplayer.h"
#include "sample_source.h"

namespace kv_sp {

namespace {

struct Entry {
  std::uintptr_t token;
  SampleSource* source;
};

struct Registry {
  std::mutex lock;
  std::vector<Entry> entries;
  std::uintptr_t nextToken = 0x5A5F0001u;  // tokens are never reused
};

Registry& TheRegistry() {
  static Registry* registry = new Registry;  // outlives every run thread
  return *registry;
}

SampleSource* Find(Registry& r, void* handle) {
  const std::uintptr_t token = reinterpret_cast<std::uintptr_t>(handle);
  for (const Entry& e : r.entries)
    if (e.token == token) return e.source;
  return nullptr;
}

const AudioTrackInfo* TrackByNumber(const SourceInfo& info, RMuint32 number) {
  for (const AudioTrackInfo& a : info.audio)
    if (a.streamNumber == number) return &a;
  return nullptr;
}

}  // namespace

void* AsfRegister(SampleSource* source) {
  if (!source) return nullptr;
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> hold(r.lock);
  std::uintptr_t token = r.nextToken++;
  if (token == 0) token = r.nextToken++;
  r.entries.push_back({token, source});
  return reinterpret_cast<void*>(token);
}

void AsfUnregister(void* handle) {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> hold(r.lock);
  const std::uintptr_t token = reinterpret_cast<std::uintptr_t>(handle);
  for (std::size_t i = 0; i < r.entries.size(); i++) {
    if (r.entries[i].token == token) {
      r.entries.erase(r.entries.begin() + static_cast<std::ptrdiff_t>(i));
      return;
    }
  }
}

}  // namespace kv_sp

extern "C" {

RMstatus asf_get_real_seek_position(void* handle, RMuint32 seconds, RMuint32* position) {
  if (!position) return RM_ERROR;
  kv_sp::Registry& r = kv_sp::TheRegistry();
  std::lock_guard<std::mutex> hold(r.lock);
  kv_sp::SampleSource* s = kv_sp::Find(r, handle);
  return s ? s->SeekPosition(seconds, position) : RM_ERROR;
}

RMstatus asf_get_current_audio_stream(void* handle, RMuint32* number) {
  if (!number) return RM_ERROR;
  kv_sp::Registry& r = kv_sp::TheRegistry();
  std::lock_guard<std::mutex> hold(r.lock);
  kv_sp::SampleSource* s = kv_sp::Find(r, handle);
  if (!s) return RM_ERROR;
  const kv_sp::SourceInfo& info = s->Info();
  const RMuint32 selected = s->SelectedAudio();
  if (selected >= info.audio.size()) return RM_ERROR;
  *number = info.audio[selected].streamNumber;
  return RM_OK;
}

RMstatus asf_get_audio_languageId(void* handle, asf_language_record* record) {
  if (!record) return RM_ERROR;
  // The text stays valid until this thread's next query.
  thread_local std::vector<RMuint8> text;
  kv_sp::Registry& r = kv_sp::TheRegistry();
  std::lock_guard<std::mutex> hold(r.lock);
  kv_sp::SampleSource* s = kv_sp::Find(r, handle);
  const kv_sp::AudioTrackInfo* track = s ? kv_sp::TrackByNumber(s->Info(), record->stream_number) : nullptr;
  if (!track) return RM_ERROR;
  text.assign(track->language.begin(), track->language.end());
  text.push_back(0);  // a UTF-16 terminator after the counted bytes
  text.push_back(0);
  record->text = text.data();
  record->length = static_cast<RMuint32>(track->language.size());
  return RM_OK;
}

}  // extern "C"
