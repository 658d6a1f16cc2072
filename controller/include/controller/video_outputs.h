// The TV formats the decoder reports, as the controller's output commands,
// and the names of connectors, colour spaces and standards for log texts.
#pragma once

#include "dcc.h"
#include "rmdef.h"

// Setting values of the outputs (command ids of the setup pages): the NTSC
// TV standard, and the HDMI output at each standard.
constexpr RMuint32 kStandardNtsc = 133;
constexpr RMuint32 kHdmiNtsc = 285, kHdmiPal = 290;
// The TV output's value at each standard (the "TVOUT" setting), and the
// HDMI value of the mode the decoder chooses itself.
constexpr RMuint32 kTvOutNtsc = 260, kTvOutPal = 263;
constexpr RMuint32 kHdmiAutomatic = 280;

// Which output setting a format's command belongs to.
enum TvFormatSetting : RMuint8 {
  TV_FORMAT_NONE,
  TV_FORMAT_TVOUT,
  TV_FORMAT_COMPONENT,  // HDYBPROUT
  TV_FORMAT_DVI,        // HDDVIOUT
  TV_FORMAT_HDMI,       // HDDVIHDMI
  TV_FORMAT_SCART,
};

struct TvFormatCommand {
  RMstatus status;  // RM_OK for a known format
  RMuint32 command;
  TvFormatSetting setting;  // TV_FORMAT_NONE: nothing is written
};

// One const table, the first matching row decides.
TvFormatCommand LookUpTvFormat(RMuint32 standard, DCCVideoConnector connector, EMhwlibColorSpace colorSpace);

// "Unknown!!" for values without a name.
const char* ConnectorStr(RMuint32 connector);
const char* ColorSpaceStr(RMuint32 colorSpace);
const char* StandardStr(RMuint32 standard);
