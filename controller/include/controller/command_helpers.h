// Small helpers the controller's commands share: time texts and CRC-32.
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
