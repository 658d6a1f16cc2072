/* Chip register access: the LLAD device and its GBUS register window.
 * A device program opens the device by name ("0" for the first chip),
 * opens the register bus on it and reads or writes 32-bit registers by
 * byte address. The simulated chip answers the GPIO block (with the I2C
 * slaves hung on its pins) and the 27 MHz counter; see sim/sim_llad.h. */
#ifndef LLAD_H
#define LLAD_H

#include "rmdef.h"

#ifdef __cplusplus
extern "C" {
#endif

struct llad;
struct gbus;

/* Null when the device cannot be opened. Device "0" may be open several
 * times at once; every open gives its own handle. */
struct llad* llad_open(const char* device);
/* 0, or a negative value for a handle that is not open. */
RMint32 llad_close(struct llad* handle);

/* Null when the device handle is not open. */
struct gbus* gbus_open(struct llad* handle);
/* 0, or a negative value for a handle that is not open. */
RMint32 gbus_close(struct gbus* handle);

RMuint32 gbus_read_uint32(struct gbus* handle, RMuint32 byte_address);
void gbus_write_uint32(struct gbus* handle, RMuint32 byte_address, RMuint32 data);

#ifdef __cplusplus
}
#endif

#endif
