/* The tuner modules' I2C bus, bit-banged on two GPIO pins of the chip:
 * device access and plain GPIO (mum_*), the line primitives (emi2c_*), the
 * transfers on a device record (I2C_*) and the wrappers the drivers call
 * (I2Cal_*). */
#ifndef GPIO_I2C_H
#define GPIO_I2C_H

#include "llad.h"
#include "rmdef.h"
#include "tuner_export.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Bus description supplied by the caller of the tuner API. */
typedef struct {
  struct gbus* gbus;
  RMuint32 registerBase; /* GPIO block, 0x10000 */
  RMuint8 sclPin;
  RMuint8 sdaPin;
  RMuint32 timing;      /* bits 0-7 extra delay (µs), bits 8-23 stretch limit (0: 25) */
  RMuint32 addressWord; /* byte 0 write address, byte 1 read address */
} SGpioI2cBus;

/* Device record of the I2C_* layer: the bus with the device's addresses. */
typedef SGpioI2cBus SI2cDevice;

/* Context of the line primitives, built afresh for every transfer. */
typedef struct {
  struct gbus* gbus;
  RMuint32 registerBase;
  RMuint8 sclPin;
  RMuint8 sdaPin;
  RMuint32 delayUnit;
  RMuint32 stretchLimit;
} SEmi2cLine;

/* GPIO record of the plain GPIO functions. */
typedef struct {
  struct gbus* gbus;
  RMuint32 bankId; /* 0x40001, 0x40002, 0x40003 */
} SGpioRecord;

/* Read flags of the line primitives. */
#define EMI2C_READ_NACK 0x10000        /* answer the byte with NACK */
#define EMI2C_READ_NACK_UNLESS 0x20000 /* NACK when the byte differs from the low 8 bits */
#define EMI2C_STOP_AFTER_SUBADDRESS 0x100000
#define EMI2C_ACK_LAST 0x200000

/* Device access and GPIO. */
TUNER_EXPORT RMstatus mum_init(RMuint8 device, struct llad** pLLAD, struct gbus** pGBus);
TUNER_EXPORT RMint32 mum_exit(struct gbus* pGBus, struct llad* pLLAD);
TUNER_EXPORT RMstatus mum_usleep(RMuint32 microseconds);
TUNER_EXPORT RMstatus mum_sleep(RMuint32 seconds);
TUNER_EXPORT RMstatus mum_gpioSetDir(const SGpioRecord* gpio, RMuint32 pin, RMuint8 direction);
TUNER_EXPORT RMstatus mum_gpioSet(const SGpioRecord* gpio, RMuint32 pin, RMuint8 level);
TUNER_EXPORT RMstatus mum_gpioGet(const SGpioRecord* gpio, RMuint32 pin, RMuint8* level);

/* Line primitives: 6 or -1. */
TUNER_EXPORT RMstatus emi2c_start(const SEmi2cLine* line);
TUNER_EXPORT RMstatus emi2c_stop(const SEmi2cLine* line);
TUNER_EXPORT RMstatus emi2c_raiseSCL(const SEmi2cLine* line);
TUNER_EXPORT RMstatus emi2c_sendbyte(const SEmi2cLine* line, RMuint8 byte, RMuint8* ack);
TUNER_EXPORT RMstatus emi2c_readbyte(const SEmi2cLine* line, RMuint8* byte, RMuint32 flags);
TUNER_EXPORT RMstatus emi2c_write_subaddress(const SEmi2cLine* line, RMuint8 address, RMuint8 subAddress,
                                             const RMuint8* data, RMuint32 count);
TUNER_EXPORT RMstatus emi2c_write_subaddress_16bit(const SEmi2cLine* line, RMuint8 address, RMuint16 subAddress,
                                                   const RMuint8* data, RMuint32 count);
TUNER_EXPORT RMstatus emi2c_read_subaddress(const SEmi2cLine* line, RMuint8 address, RMuint8 subAddress,
                                            RMuint8* data, RMuint32* count, RMuint32 flags);
TUNER_EXPORT RMstatus emi2c_read_subaddress_8bit(const SEmi2cLine* line, RMuint8 address, RMuint8 subAddress,
                                                 RMuint8* data, RMuint32* count, RMuint32 flags);
TUNER_EXPORT RMstatus emi2c_read_subaddress_16bit(const SEmi2cLine* line, RMuint8 address, RMuint16 subAddress,
                                                  RMuint8* data, RMuint32* count, RMuint32 flags);
TUNER_EXPORT RMstatus emi2c_setRegister(const SEmi2cLine* line, RMuint8 address, RMuint8 subAddress,
                                        RMuint32 flags);

/* Transfers on a device record: 6, 9 or -1. */
TUNER_EXPORT RMstatus I2C_Write(const SI2cDevice* dev, RMuint8 subAddress, const RMuint8* data, RMuint32 count);
TUNER_EXPORT RMstatus I2C_Write_16bit(const SI2cDevice* dev, RMuint16 subAddress, const RMuint8* data,
                                      RMuint32 count);
TUNER_EXPORT RMstatus I2C_Read(const SI2cDevice* dev, RMuint8 subAddress, RMuint8* data, RMuint32 count);
TUNER_EXPORT RMstatus I2C_Read_8bit(const SI2cDevice* dev, RMuint8 subAddress, RMuint8* data, RMuint32 count);
TUNER_EXPORT RMstatus I2C_Read_16bit(const SI2cDevice* dev, RMuint16 subAddress, RMuint8* data, RMuint32 count);
TUNER_EXPORT RMstatus I2C_Write_NoSubAddr(const SI2cDevice* dev, const RMuint8* data, RMuint32 count);
TUNER_EXPORT RMstatus I2C_Read_NoSubAddr(const SI2cDevice* dev, RMuint8* data, RMuint32 count);

/* Wrappers used by the drivers: 6 or 9 (count cleared on failure). */
TUNER_EXPORT RMstatus I2Cal_Write(const SGpioI2cBus* bus, RMuint8 address, const RMuint8* data, RMuint32* count);
TUNER_EXPORT RMstatus I2Cal_Read(const SGpioI2cBus* bus, RMuint8 address, RMuint8* data, RMuint32* count);
TUNER_EXPORT RMstatus I2Cal_Write_Subaddress(const SGpioI2cBus* bus, RMuint8 address, RMuint8 subAddress,
                                             const RMuint8* data, RMuint32* count);
TUNER_EXPORT RMstatus I2Cal_Read_Subaddress(const SGpioI2cBus* bus, RMuint8 address, RMuint8 subAddress,
                                            RMuint8* data, RMuint32* count);
TUNER_EXPORT RMstatus I2Cal_Write_Subaddress_16bit(const SGpioI2cBus* bus, RMuint8 address, RMuint16 subAddress,
                                                   const RMuint8* data, RMuint32* count);
TUNER_EXPORT RMstatus I2Cal_Read_Subaddress_16bit(const SGpioI2cBus* bus, RMuint8 address, RMuint16 subAddress,
                                                  RMuint8* data, RMuint32* count);

#ifdef __cplusplus
}
#endif

#endif
