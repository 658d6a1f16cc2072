// DVB reception: the channel tables the scanner writes, the channel being
// watched and the one-byte commands to the external DVB player.
#pragma once

#include <cstddef>

#include "rmdef.h"

// 0: DVB-T ("/etc/channels.conf.dvbt"), otherwise ATSC ("/etc/channels.conf.atsc").
extern RMuint8 dvb_play_table;
// 1 while the channel information table is shown.
extern RMuint8 ifShowDVBInfo;
// 1 while a channel is watched (the key path gives its keys to the DVB
// handler).
extern RMuint8 ifwatchdvb_mode;
// The channel watched, "CH" and its number (from 1).
constexpr std::size_t kDvbChannelTextSize = 16;
extern char sel_ch[kDvbChannelTextSize];
// The tuner's device: there when a DVB tuner is fitted.
constexpr const char* kTunerDevice = "/dev/dvb/adapter0/dvr0";
// Message of a device without a tuner.
constexpr int kMessageNoTuner = 801;

// The device path of the current channel table.
const char* DvbTableFile();
// The channels of a table: its line feeds; -1 when it cannot be opened.
int max_channel_num(const char* file);
// Connects to the external player's socket, writes one byte and closes.
// The connection is bounded to 1 s; a closed peer raises no signal. False
// (with the error printed) when the byte was not sent.
bool socket_client(char command);
// The channel number held in `sel_ch` (1 when it holds none).
int DvbChannelNumber();
// The next or previous channel of `channels`, wrapping at the ends.
int DvbStepChannel(int current, int channels, bool up);
