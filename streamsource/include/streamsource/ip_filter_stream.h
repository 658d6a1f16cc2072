// The record handed to the IP filter driver with the add and remove requests.
#pragma once

#include <cstddef>

#include "rmdef.h"

struct SIpFilterStream {
  RMuint32 reserved;   // zero: the driver gives it no meaning
  char address[32];    // dotted IPv4 text of the group, NUL-terminated
  RMuint32 port;       // decimal port of the stream, host byte order
};

static_assert(sizeof(SIpFilterStream) == 40, "the driver reads 40 bytes");
static_assert(offsetof(SIpFilterStream, reserved) == 0, "reserved word first");
static_assert(offsetof(SIpFilterStream, address) == 4, "address at 4");
static_assert(offsetof(SIpFilterStream, port) == 36, "port at 36");
