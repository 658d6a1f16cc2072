// Video outputs: the mode through the output set-up, the output tool of the
// service menu, the TV type, the standard's defaults, HDMI audio, the
// component resize and the decoder's reported format as the active output.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/video_output.h"
#include "common/process_runner.h"
#include "controller/command_ids.h"
#include "controller/setup_part.h"
#include "controller/messages.h"
#include "controller/settings.h"
#include "controller/video_outputs.h"
#include "gui/gui_navigation.h"
#include "player/decoder_iface.h"
#include "player/media_player_iface.h"

namespace {

// Keeps the stored output settings, the decoder and the output tool in step. A mode change goes
// through p_SetMode, which sets up the outputs and then gives the decoder its TV type again. In
// the other direction ApplyVideoOutChange asks the decoder what it is showing, has
// GetCommandFromTvFormat write the matching setting, and lets SetActiveVideoOutput find the output
// by that value. GetActiveVideoOutput and SetActiveVideoOutput are two directions of one mapping:
// output to its setting, and setting value to its output.
constexpr RMuint32 kGenericSwitching = 12;
constexpr RMuint32 kTvOutputNtsc = 286, kTvOutputPal = 291;
constexpr RMuint32 kScartNtsc = 287, kScartPal = 292;
constexpr RMuint32 kComponentNtsc = 288, kComponentPal = 293;
constexpr RMuint32 kDviNtsc = 289, kDviPal = 294;
constexpr RMuint32 kHdmiReported = kHdmiAutomatic;
constexpr RMuint32 kComponentResizeNtsc = 230, kComponentResizePal = 234;
constexpr std::size_t kOutportsLineLimit = 127;
constexpr int kMessageNotHdmi = 202;
constexpr int kCaptionHdmiAudio = 1018, kMessageHdmiAudio = 1;

struct StandardDefaults {
  RMuint32 dvi, component, tvOut, scart, hdmi;
};
// The numbers are commands of the TV format table: 230 and 234 are its Component commands for
// 480p59 and 576p50, 271 and 273 its Scart commands for NTSC and PAL.
constexpr StandardDefaults kNtscDefaults{200, 230, kTvOutNtsc, 271, kHdmiAutomatic};
constexpr StandardDefaults kPalDefaults{206, 234, kTvOutPal, 273, kHdmiAutomatic};

struct HdmiAudio {
  RMuint32 rate, bits;
};

// Choice 3, and a text that StrictChoice turned into 0, both end in the default of 48000 Hz and 32
// bits.
HdmiAudio HdmiAudioFor(RMuint32 choice) {
  switch (choice) {
    case 1: return {32000, 32};
    case 2: return {44100, 32};
    case 4: return {88200, 32};
    case 5: return {96000, 32};
    case 6: return {176400, 32};
    case 7: return {192000, 32};
    case 8: return {48000, 16};
    case 9: return {192000, 16};
    default: return {48000, 32};
  }
}

// A decimal choice; anything else is no choice (0).
RMuint32 StrictChoice(const char* text) {
  if (!text || !*text) return 0;
  RMuint32 value = 0;
  for (const char* p = text; *p; ++p) {
    // The size is tested before the multiplication, so the value stays at 10009 at most and cannot
    // wrap. One wrong character makes the whole text no choice: "12a" gives 0, not 12.
    if (*p < '0' || *p > '9' || value > 1000) return 0;
    value = value * 10 + RMuint32(*p - '0');
  }
  return value;
}

bool IsHdmiOutput(RMuint32 output) { return output == kHdmiNtsc || output == kHdmiPal; }

}  // namespace

RMstatus SetupPart::p_SetMode(RMuint32 standard, RMuint32 activeOutput, RMuint32 resolution) {
  const typeKelvaroSettings& s = m_settings;
  printf("p_SetMode(std=%d type=%d resol=%d)\n", int(standard), int(activeOutput), int(resolution));
  printf("p_SetMode(std=%d type=%d act=%d (hdmi=%d scart=%d comp=%d sd=%d)(hdmi_mode=%s sd_mode=%s comp_mode=%s )\n",
         int(s.tvStandard), int(s.tvType), int(s.activeVideoOutput), int(s.hdmiResolution), int(s.scart),
         int(s.componentResolution), int(s.tvOut), s.hdmiMode, s.sdMode, s.componentMode);
  // The event goes out before the outputs are touched, since the set-up below uses the same thread
  // until it is done.
  if (m_pnav) m_pnav->p_GenericEvent(kGenericSwitching);
  init_video_command_std(int(standard), int(activeOutput), int(resolution));
  // The output set-up is followed by the TV type and scaling that SetTVType last had accepted, so
  // a mode change keeps the viewer's picture shape.
  if (m_context->decoder)
    m_context->decoder->SetTVType(RMTvTypes(m_tvTypeApplied), EMhwlibScalingMode(m_scalingApplied));
  return RM_OK;
}

// The output tool with the mode in one argument (or two): no shell.
static RMstatus RunOutports(SetupPart& gui, const char* mode, bool withComponent) {
  // A mode that looks like an option is refused, because it would stand as a word of its own after
  // "-component -f" and could be read as a switch.
  if (!mode || kv::LooksLikeOption(mode)) return RM_ERROR;
  const std::string digital = std::string("HDMI_") + mode;
  std::vector<std::string> argv = {"set_outports", "-digital", "-f", digital};
  if (withComponent) argv.insert(argv.end(), {"-component", "-f", mode});
  argv.insert(argv.end(), {"-analog", "-audio_engine", "0"});
  // Each word counts one extra for the space after it, so the sum is one more than the joined
  // line. A line of exactly 127 characters sums to 128 and still passes.
  std::size_t length = 0;
  for (const std::string& a : argv) length += a.size() + 1;
  if (length > kOutportsLineLimit + 1) return RM_ERROR;
  // Sent only once the arguments are accepted, so a refused mode changes nothing on screen.
  gui.p_GenericEvent_instant(mode);
  return kv::Run(argv).status.Ok() ? RM_OK : RM_ERROR;
}

RMstatus SetupPart::p_set_hdmi(const char* mode) {
  printf("p_set_hdmi(%s)\n", mode ? mode : "");
  return RunOutports(*this, mode, true);
}

RMstatus SetupPart::p_set_hdmi2(const char* mode) {
  printf("p_set_hdmi2(%s)\n", mode ? mode : "");
  return RunOutports(*this, mode, false);
}

RMstatus SetupPart::SetTVType(RMuint32 commandId) {
  if (!m_context->decoder) return RM_ERROR;
  // 4:3 with letterbox is the starting point, and each command changes one part of it: pan-scan
  // only the scaling, 16:9 only the type.
  RMTvTypes type = RM_TV_4_3;
  EMhwlibScalingMode mode = EMhwlibScalingMode_LetterBox;
  if (IsCommand(commandId, CommandId::kTv4_3panscan)) mode = EMhwlibScalingMode_PanScan;
  if (IsCommand(commandId, CommandId::kTv16_9)) type = RM_TV_16_9;
  const RMstatus status = m_context->decoder->SetTVType(type, mode);
  if (status != RM_OK) return status;
  // Remembered only after the decoder accepted them, because p_SetMode applies these two again
  // after each mode change.
  m_tvTypeApplied = type;
  m_scalingApplied = mode;
  if (m_pnav) m_pnav->SetTVType(type == RM_TV_4_3 ? 1 : 0);
  return RM_OK;
}

// The setup-menu labels of this system take no output texts: only the
// defaults change.
RMstatus SetupPart::SetTVStandard(RMuint32 standard, RMuint8 reset, RMuint8) {
  if (reset) {
    // Any standard other than NTSC gets the PAL defaults. Only the settings in memory change here;
    // nothing is saved.
    const StandardDefaults& d = standard == kStandardNtsc ? kNtscDefaults : kPalDefaults;
    m_settings.hdDviOut = d.dvi;
    m_settings.componentResolution = d.component;
    m_settings.tvOut = d.tvOut;
    m_settings.scart = d.scart;
    m_settings.hdmiResolution = d.hdmi;
  }
  return RM_OK;
}

RMstatus SetupPart::SetTVOut(RMuint32 value) {
  printf("SetTVOut(%d)\n", int(value));
  return RM_OK;
}

RMstatus SetupPart::p_SetHDMIAudio(const char* value) {
  // The rate and sample size are refused unless an HDMI output is active, before anything is
  // stored.
  if (!IsHdmiOutput(m_settings.activeVideoOutput)) {
    p_ShowMessage(kMessageCaption, kMessageNotHdmi, kMessageSeconds);
    return RM_ERROR;
  }
  const HdmiAudio audio = HdmiAudioFor(StrictChoice(value));
  printf("p_SetHDMIAudio() now=%d(%d) samplerate=%d(%d)\n", int(m_settings.hdmiRate), int(m_settings.hdmiAbit),
         int(audio.rate), int(audio.bits));
  m_settings.hdmiRate = audio.rate;
  m_settings.hdmiAbit = audio.bits;
  // Both numbers are set before the one save, and the save comes before the restart script, so the
  // new values are stored by the time the device goes down.
  SetupSetNumber("HDMIABIT", audio.bits);
  SetupSetNumber("HDMIRATE", audio.rate);
  SetupSave();
  p_ShowMessage(kCaptionHdmiAudio, kMessageHdmiAudio, kMessageSeconds);
  SetupRunScript(kRebootScript);
  // Reached only when the restart script returns. The settings are then read again and the outputs
  // set up from them without a restart.
  p_UpdateSettings();
  init_video_command();
  return RM_OK;
}

RMstatus SetupPart::HandleComponentResize() {
  m_pendingTvOut = tvOut;
  printf("SetTVOut(%d)\n", int(m_settings.tvStandard == kStandardNtsc ? kComponentResizeNtsc : kComponentResizePal));
  // The current object may be something other than a popup, so its id band is checked before it is
  // hidden.
  if (m_pnav && GuiIdBand(m_pnav->m_currentObject) == GUI_ID_POPUP) ShowPopup(m_pnav->m_currentObject, 0);
  if (!m_context->player) return RM_OK;
  p_ShowMediaInfoPopup(MEDIA_PLAYER_PLAY);
  return m_context->player->Reset();
}

RMuint32 SetupPart::GetActiveVideoOutput(RMuint32 activeOutput, RMuint8) {
  switch (activeOutput) {
    case kHdmiNtsc: case kHdmiPal: return m_settings.hdmiResolution;
    case kScartNtsc: case kScartPal: return m_settings.scart;
    case kComponentNtsc: case kComponentPal: return m_settings.componentResolution;
    case kDviNtsc: case kDviPal: return m_settings.hdDviOut;
    // The TV output ids 286 and 291 have no case of their own and land here, as does an unknown
    // id.
    default: return m_settings.tvOut;
  }
}

RMstatus SetupPart::SetActiveVideoOutput(RMuint32 value) {
  const bool ntsc = m_settings.tvStandard == kStandardNtsc;
  const typeKelvaroSettings& s = m_settings;
  RMuint32 output = ntsc ? kTvOutputNtsc : kTvOutputPal;
  // Two settings can hold the same value, and then the earlier test wins: HDMI, Scart, Component,
  // DVI. With the NTSC defaults, 271 gives the Scart output 287 and 230 the Component output 288;
  // a value found nowhere gives the TV output 286.
  if (value == s.hdmiResolution) output = ntsc ? kHdmiNtsc : kHdmiPal;
  else if (value == s.scart) output = ntsc ? kScartNtsc : kScartPal;
  else if (value == s.componentResolution) output = ntsc ? kComponentNtsc : kComponentPal;
  else if (value == s.hdDviOut) output = ntsc ? kDviNtsc : kDviPal;
  m_settings.activeVideoOutput = output;
  return RM_OK;
}

RMstatus SetupPart::GetCommandFromTvFormat(RMuint32 standard, DCCVideoConnector connector,
                                              EMhwlibColorSpace colorSpace, RMuint32* command, RMuint32* tvout,
                                              RMuint32* component, RMuint32* dvi, RMuint32* hdmi, RMuint32* scart) {
  const TvFormatCommand found = LookUpTvFormat(standard, connector, colorSpace);
  // A known format without a command leaves all of the caller's values as they were. A format
  // missing from the table is different: the fallback command is still written, to `command` and
  // `tvout`, and the status is an error.
  if (found.setting == TV_FORMAT_NONE) return found.status;
  if (command) *command = found.command;
  RMuint32* target = nullptr;
  switch (found.setting) {
    case TV_FORMAT_TVOUT: target = tvout; break;
    case TV_FORMAT_COMPONENT: target = component; break;
    case TV_FORMAT_DVI: target = dvi; break;
    case TV_FORMAT_HDMI: target = hdmi; break;
    case TV_FORMAT_SCART: target = scart; break;
    case TV_FORMAT_NONE: break;
  }
  // Callers may pass null for settings they do not want. Standard 126 on Component writes 230 to
  // both `command` and `component`.
  if (target) *target = found.command;
  return found.status;
}

// An HDMI link reported keeps the HDMI (or DVI) output active: its
// resolution setting never holds the reported 280, so looking it up would
// pick the S-video output.
RMstatus SetupPart::ApplyVideoOutChange() {
  for (int i = 0; i < 3; ++i) printf("Auto video out change ApplyVideoOutChange()!!!!!!!!!!!!\n");
  if (!m_context->decoder) return RM_OK;
  // Read before the lookup below, which may overwrite the very setting this value comes from.
  const RMuint32 current = GetActiveVideoOutput(m_settings.activeVideoOutput);
  RMuint32 standard = 0;
  DCCVideoConnector connector = DCCVideoConnector_SVIDEO;
  EMhwlibColorSpace colour = EMhwlibColorSpace_None;
  // A decoder that cannot tell its format is no error here; the active output simply stays.
  if (m_context->decoder->GetTVOut(&standard, &connector, &colour) != RM_OK) return RM_OK;
  typeKelvaroSettings& s = m_settings;
  if (connector == DCCVideoConnector_DVI_HDMI) {
    const RMuint32 output = s.activeVideoOutput;
    const bool digital = IsHdmiOutput(output) || output == kDviNtsc || output == kDviPal;
    if (!digital) {
      s.activeVideoOutput = s.tvStandard == kStandardNtsc ? kHdmiNtsc : kHdmiPal;
      printf("SetTVOut(%d)\n", int(kHdmiReported));
    }
    return RM_OK;
  }
  // Starts as the current value, so a format without a command compares equal below and changes
  // nothing.
  RMuint32 command = current;
  // The settings are passed as targets, so by the time SetActiveVideoOutput runs, the setting
  // concerned already holds `command` and the search by value can find it.
  GetCommandFromTvFormat(standard, connector, colour, &command, &s.tvOut, &s.componentResolution, &s.hdDviOut,
                         &s.hdmiResolution, &s.scart);
  if (command != current) {
    SetActiveVideoOutput(command);
    printf("SetTVOut(%d)\n", int(command));
  }
  return RM_OK;
}

RMbool SetupPart::GetAutoSwitchState() {
  if (!m_pnav) return 1;
  // Answers 0 only while the fixed setup page is the current one; without a navigation the answer
  // is 1.
  return m_pnav->m_currentPage == m_pnav->FixedPage(FIXED_SETUP_PAGE) ? 0 : 1;
}

RMstatus SetupPart::SetDVIHDMIAutoEDID(RMuint32 value) {
  // Automatic EDID is switched on for this one value. Any other value switches it off and is
  // answered with an error, which tells the caller that the mode was not the automatic one.
  const bool automatic = value == kHdmiReported;
  if (m_context->decoder) m_context->decoder->SetDVIHDMIAutoEDID(automatic ? 1 : 0);
  return automatic ? RM_OK : RM_ERROR;
}
