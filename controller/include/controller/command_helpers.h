// Small helpers the controller's commands share: time texts, CRC-32, a
// text's line end and a whole send on a socket.
#pragma once

#include <cstddef>

#include "rmdef.h"

// Seconds -> hours, minutes, seconds.
void ConvertToTime(const RMuint32* seconds, RMuint32* hours, RMuint32* minutes, RMuint32* secs);
// "hh:mm:ss" -> seconds. A text shorter than 8 characters, or with a
// non-digit where a digit belongs, gives 0.
void ConvertToSeconds(RMuint32* out, const char* text);

// The standard CRC-32 (reflected polynomial 0xEDB88320, initial and final
// value all ones); the table is built on first use.
void make_crc_table();
RMuint32 update_crc(RMuint32 crc, const unsigned char* data, std::size_t length);
RMuint32 CalculateCRC(const unsigned char* data, std::size_t length);

// Cuts the text at a line feed or carriage return among its last two
// characters (the second-to-last first), as locale texts and result files
// end.
void filter_next_line_symbol(char* text);

// Sends all `length` bytes, as many send calls as it takes: 1 when all
// went out, 0 as soon as one call sends nothing or fails (a peer that went
// away gives 0, no signal).
int send(int socket, const char* data, long length);
