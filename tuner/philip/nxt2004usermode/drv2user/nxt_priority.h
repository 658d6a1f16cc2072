// Result of the NXT2004 port layer's priority hooks when the niceness
// cannot be read or changed: never a niceness (those lie in -20..19).
#pragma once

#define NXT_PRIORITY_FAILED ((RMuint8)0x80)
