// Placeholder containers until their readers exist.
#include "rmsampleplayer.h"
#include "sample_source.h"

namespace kv_sp {

// Supplies container factories that return null, an ASF registry that stores nothing, and
// asf_get_* queries that return RM_ERROR without writing their outputs. A caller has to test a
// factory's result before using it as a source.
std::unique_ptr<SampleSource> MakeMp4Source(RMfile) { return nullptr; }
std::unique_ptr<SampleSource> MakeAviSource(RMfile) { return nullptr; }
std::unique_ptr<SampleSource> MakeAsfSource(RMfile) { return nullptr; }
void* AsfRegister(SampleSource*) { return nullptr; }
void AsfUnregister(void*) {}

}  // namespace kv_sp

extern "C" {
RMstatus asf_get_real_seek_position(void*, RMuint32, RMuint32*) { return RM_ERROR; }
RMstatus asf_get_current_audio_stream(void*, RMuint32*) { return RM_ERROR; }
RMstatus asf_get_audio_languageId(void*, asf_language_record*) { return RM_ERROR; }
}
