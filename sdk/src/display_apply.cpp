// Applying the output options, and the periodic HDMI upkeep against the
// simulated TV.
#include <cstring>
#include <string>

#include "display_internal.h"
#include "rua_internal.h"
#include "sim_internal.h"

namespace {

// Mirrors the output options and the simulated TV into the caller's HDMI context and the shared
// display state. rmdisplay_apply_options records what was asked for; rmdisplay_update, meant to be
// called repeatedly, takes in the TV, chooses the HDMI format and raises change flags. An update
// pass does this under the chip lock and traces from local copies once the lock is released.
constexpr RMuint32 kSafeMode = 30;  // 640x480p60

std::string OutputsText(const rmdisplay_video_opt& v) {
  static const char* const kNames[RMDISPLAY_OUT_COUNT] = {"hdmi", "component", "dvi", "scart", "analog"};
  std::string s;
  for (int i = 0; i < RMDISPLAY_OUT_COUNT; ++i) {
    // Bit i of outputs pairs with format[i] and kNames[i]. With outputs 5, format[0] 34 and
    // format[2] 0 the text is "hdmi:HDMI_720p60","dvi:default".
    if (!(v.outputs & (1u << i))) continue;
    if (!s.empty()) s += ',';
    s += "\"";
    s += kNames[i];
    s += ":";
    s += v.format[i] ? rmdisplay_standard_name(v.format[i]) : "default";
    s += "\"";
  }
  return s;
}

bool Takes(const sim_edid_info& info, RMuint32 standard) {
  for (RMuint32 i = 0; i < info.standardCount; ++i) {
    if (info.standards[i] == standard) return true;
  }
  return false;
}

// The sink's state into the context; true when it changed.
bool NoticeSinkLocked(rmdisplay_hdmi_context* c, sim_edid_info* info) {
  const sdk::Sink& s = sdk::SinkLocked();
  const bool parsed = s.plugged && sim_edid_parse(s.edid.data(), static_cast<RMuint32>(s.edid.size()), info) == RM_OK;
  // A zeroed info has a standardCount of 0, so Takes finds nothing in it after a missing or
  // unreadable EDID.
  if (!parsed) std::memset(info, 0, sizeof *info);
  // The EDID is parsed before this return because PickFormat needs the standards list on every
  // pass, while the context is refreshed only when the generation moves.
  if (s.generation == c->sinkGeneration) return false;
  c->sinkGeneration = s.generation;
  c->connected = s.plugged ? 1 : 0;
  c->edidValid = parsed ? 1 : 0;
  c->safeMode = s.plugged && !parsed ? 1 : 0;
  c->preferred = parsed ? info->preferredStandard : 0;
  // An EDID longer than the context's buffer is cut to fit; a shorter one leaves old bytes behind
  // it, so only the first edidSize bytes count.
  c->edidSize = static_cast<RMuint32>(s.edid.size() > sizeof c->edid ? sizeof c->edid : s.edid.size());
  if (c->edidSize) std::memcpy(c->edid, s.edid.data(), c->edidSize);
  return true;
}

// Returns 0 when HDMI has nothing to show: no TV, no options, or the HDMI output not selected. An
// unreadable EDID gives 30 whatever was asked. Otherwise a requested standard wins only if
// autoEdid is off and the TV lists it; failing that the TV's preferred standard is used, then 30.
RMuint32 PickFormat(const rmdisplay_hdmi_context& c, const rmdisplay_video_opt* v, const sim_edid_info& info) {
  if (!c.connected || !v || !(v->outputs & (1u << RMDISPLAY_OUT_HDMI))) return 0;
  if (!c.edidValid) return kSafeMode;
  const RMuint32 asked = v->format[RMDISPLAY_OUT_HDMI];
  if (asked && !v->autoEdid && Takes(info, asked)) return asked;
  return c.preferred ? c.preferred : kSafeMode;
}

}  // namespace

extern "C" {

void hdmi_clear_context(rmdisplay_hdmi_context* context, RMuint32 reserved) {
  (void)reserved;
  // This sets sinkGeneration to 0 while a Sink starts at generation 1, so the first update after a
  // clear sees a changed sink and fills the context.
  if (context) std::memset(context, 0, sizeof *context);
  sim_trace("hdmi_clear_context", nullptr);
}

RMstatus rmdisplay_apply_options(struct RUA* pRUA, rmdisplay_hdmi_context* context, rmdisplay_video_opt* video,
                                 rmdisplay_audio_opt* audio) {
  RMstatus status = sdk::OnLiveChip(pRUA, "rmdisplay_apply_options", context && video && audio, [&] {
    sim_display_state& st = sdk::DisplayStateLocked();
    ++st.applies;
    st.outputs = video->outputs;
    st.sampleRate = audio->sampleRate;
    return RM_OK;
  });
  // Rejected calls are traced too, so null options must be replaced by an empty list or zeros
  // here.
  const std::string outputs = video ? OutputsText(*video) : "";
  sim_trace("rmdisplay_apply_options", "\"outputs\":[%s],\"engine\":%lu,\"sf\":%lu,\"bits\":%lu,\"status\":\"%s\"",
            outputs.c_str(), static_cast<unsigned long>(audio ? audio->engine : 0),
            static_cast<unsigned long>(audio ? audio->sampleRate : 0), static_cast<unsigned long>(audio ? audio->bits : 0),
            RMstatusToString(status));
  return status;
}

RMstatus rmdisplay_update(struct RUA* pRUA, rmdisplay_hdmi_context* context, rmdisplay_video_opt* video,
                          rmdisplay_audio_opt* audio) {
  (void)audio;
  if (!context) return RM_INVALID_PARAMETER;
  RMuint32 format = 0, pass = 0;
  bool sinkChanged = false, formatChanged = false, connected = false;
  // Taken before this pass raises any flag, so the trace shows what was still set from earlier
  // passes.
  const unsigned flagsIn = context->changeFlags[0];
  {
    std::lock_guard<std::mutex> lock(sdk::ChipLock());
    if (!sdk::ChipOfLocked(pRUA)) return RM_INVALID_PARAMETER;
    sim_edid_info info;
    sinkChanged = NoticeSinkLocked(context, &info);
    format = PickFormat(*context, video, info);
    formatChanged = format != context->format;
    context->format = format;
    // Flag 1 stands for the sink, flag 2 for the format and flag 0 for either. An update only
    // raises them; it does not lower a flag when a pass finds no change.
    if (sinkChanged) context->changeFlags[1] = 1;
    if (formatChanged) context->changeFlags[2] = 1;
    if (sinkChanged || formatChanged) context->changeFlags[0] = 1;
    pass = ++context->passes;
    connected = context->connected != 0;
    sim_display_state& st = sdk::DisplayStateLocked();
    ++st.passes;
    st.format = format;
    st.safeMode = context->safeMode;
  }
  sim_trace("rmdisplay_update",
            "\"pass\":%lu,\"connected\":%u,\"format\":\"%s\",\"flags_in\":%u,\"sink_changed\":%u,\"format_changed\":%u",
            static_cast<unsigned long>(pass), connected ? 1u : 0u, format ? rmdisplay_standard_name(format) : "none",
            flagsIn, sinkChanged ? 1u : 0u, formatChanged ? 1u : 0u);
  return RM_OK;
}

}  // extern "C"
