# cmake -DREADELF=<readelf> -DLIBRARY=<libtunerlib.so> -P check_symbols.cmake
cmake_policy(SET CMP0057 NEW)
# The library defines exactly its exports, leaves the logging globals to
# the loader, takes the register access from libllad.so and needs no C++
# runtime.
set(exports
  tunerapiOpen tunerapiClose tunerapiTune tunerapiTuneDVBT tunerapiScan tunerapiGetProperty tunerapiSetProperty
  FindTuner FindEmptyIndex
  _ZN11REDEV_TUNER6CTunerC1Ev _ZN11REDEV_TUNER6CTunerC2Ev _ZN11REDEV_TUNER6CTunerC1Ehh _ZN11REDEV_TUNER6CTunerC2Ehh
  _ZN11REDEV_TUNER6CTunerD1Ev _ZN11REDEV_TUNER6CTunerD2Ev
  _ZN11REDEV_TUNER6CTuner4OpenE16STunerOpenConfig _ZN11REDEV_TUNER6CTuner5CloseEv
  _ZN11REDEV_TUNER6CTuner4TuneEm _ZN11REDEV_TUNER6CTuner4TuneEmm _ZN11REDEV_TUNER6CTuner8IsLockedEv
  _ZN11REDEV_TUNER6CTuner23GetSignalQualityPercentEv _ZN11REDEV_TUNER6CTuner24GetSignalStrengthPercentEv
  _ZN11REDEV_TUNER6CTuner19GetCurrentFrequencyEv _ZN11REDEV_TUNER6CTuner12GetBandwidthEv
  _ZN11REDEV_TUNER6CTuner12SetBandwidthEh
  _Z9redev_logjjPKclS0_z ChannelTable channelFreqQAM channelFreqVSB
  mum_init mum_exit mum_usleep mum_sleep mum_gpioSetDir mum_gpioSet mum_gpioGet
  emi2c_start emi2c_stop emi2c_raiseSCL emi2c_sendbyte emi2c_readbyte emi2c_write_subaddress
  emi2c_write_subaddress_16bit emi2c_read_subaddress emi2c_read_subaddress_8bit emi2c_read_subaddress_16bit
  emi2c_setRegister
  I2C_Write I2C_Write_16bit I2C_Read I2C_Read_8bit I2C_Read_16bit I2C_Write_NoSubAddr I2C_Read_NoSubAddr
  I2Cal_Write I2Cal_Read I2Cal_Write_Subaddress I2Cal_Read_Subaddress I2Cal_Write_Subaddress_16bit
  I2Cal_Read_Subaddress_16bit
  generic_Scan generic_GetData_ChannelSpacing
  tuner_read_i2c tuner_write_i2c tuner_init_i2c tuner_read_i2c_16bit read_PLL write_PLL lgdt3303_read_pll
  tda9885_write_i2c tda9885_read_i2c lgdt3304_read_i2c
  tunername_Init tunername_SetFrequency tunername_GetData tunername_Scan tunername_Close
  fq1216me_Init fq1216me_SetFrequency fq1216me_GetData fq1216me_Scan fq1216me_Close
  fq1216me_GetAnalogSignalStatus)
# Kit-based drivers, the FM2050 port layer's wrappers and the kit
# stand-ins' test controls.
list(APPEND exports
  tuv1236d_Init tuv1236d_SetFrequency tuv1236d_GetData tuv1236d_Scan tuv1236d_Close
  tuv1236d_GetAnalogSignalStatus tuv1236d_FatAgcData
  td1716f_Init td1716f_SetFrequency td1716f_GetData td1716f_Scan td1716f_Close
  dtt71300_Init dtt71300_SetFrequency dtt71300_GetData dtt71300_Scan dtt71300_Close
  dtt768xx_Init dtt768xx_SetFrequency dtt768xx_GetData dtt768xx_Scan dtt768xx_Close bDebugFlags
  Fm_Demod_Open Fm_Demod_Close Fm_Parameter_Set Fm_Parameter_Get Fm_Firmware_Load Fm_Demodulate
  Fm_HostI2C_Write Fm_HostI2C_Read Fm_SleepMode_Get Fm_SleepMode_Set Fm_AGC_Get Fm_AGC_Set
  Fm_ChanScan_Set Fm_ChanScan_Get Fm_Sleep Fm_SetBulkMode Fm_Register_Set Fm_Register_Get
  sim_kit_fail_set sim_kit_script_u32 sim_kit_script_double sim_kit_script_clear sim_kit_instances
  sim_kit_critical_sections sim_kit_log sim_kit_log_clear)
# The demodulator drivers of the DVB-T and ATSC modules.
list(APPEND exports
  tda10046aht_Init tda10046aht_SetFrequency tda10046aht_GetData tda10046aht_Scan tda10046aht_Close
  tda10046aht_GetSignalStatus tda10046aht_I2cRead tda10046aht_I2cWrite tda10046aht_I2cReadSubaddress
  tda10046aht_I2cWriteSubaddress tda10046aht_I2cWriteBitSubaddress tda10046aht_I2cWriteBit
  tda10046aht_GetTickPeriod tda10046aht_GetTickTime tda10046aht_GetCommErrors ChipRead ChipWrite
  DSPcode10046RAM dmI2cAddr_tda10046aht pllI2cAddr g_pI2cE
  P10046_TunerI2C_Connect ReadLockI2cStatus P10046_TunerPllLockStatus P10046_MakePllData P10046_SetPll
  P10046_SetDualAgc P10046_ChannelChange P10046_GetChipID P10046_GetDspVersion P10046_GetLockStatus
  P10046_IsFELock P10046_DspOk P10046_GetAGC P10046_GetSignalCN P10046_GetError P10046_GetBER P10046_GetTPS
  P10046_SetRFOffset P10046_GetSignalQuality P10046_GetSignalStrength P10046_BootByHost
  tu1216_Init tu1216_SetFrequency tu1216_GetData tu1216_Scan tu1216_Close tu1216_Detect tu1216_DspReady
  tu1216_LoadDsp tu1216_GetRfOffset tu1216_GetTickTime tu1216_GetTickPeriod tu1216_GetCommErrors
  tu1216_I2cWrite tu1216_I2cRead tu1216_I2cWriteBit tu1216_I2cWriteSubaddress tu1216_I2cReadSubaddress
  tu1216_I2cWriteBitSubaddress progoak_host_v26
  tdte9251_Init tdte9251_SetFrequency tdte9251_GetData tdte9251_Scan tdte9251_Close tdte9251_Detect
  tda6650_Init tda6650_SetFrequency tda6650_GetData tda6650_Scan tda6650_Close tda6650_register_read
  tda6650_register_write
  pll_makePllDataForInitI2c pll_makePllDataForWritePLL CE6353_INIT_I2CDATA CE6353_PLL_I2CDATA CE6353_SET_FREQ_I2CDATA
  ce6353_Init ce6353_SetFrequency ce6353_GetData ce6353_Scan ce6353_Close
  LGDT3303_INIT_VSB_I2CDATA LGDT3303_INIT_NTSC_I2CDATA LGDT3303_INIT_QAM64_I2CDATA LGDT3303_INIT_QAM256_I2CDATA
  lgdt3303_Init lgdt3303_SetFrequency lgdt3303_GetData lgdt3303_Scan lgdt3303_Close
  lgdt3303_getSNR)
set(loader g_enable_redev_logging REDEV_DBG_ACTIVE_MODULES REDEV_DBG_ACTIVE_LOG_TYPES gStartTime)
set(llad llad_open llad_close gbus_open gbus_close gbus_read_uint32 gbus_write_uint32)
include(${CMAKE_CURRENT_LIST_DIR}/../support/dyn_symbols.cmake)

execute_process(COMMAND ${READELF} -d ${LIBRARY} OUTPUT_VARIABLE dynamic)
if(NOT dynamic MATCHES "NEEDED[^\n]*\\[libllad\\.so\\]")
  message(FATAL_ERROR "the library does not list libllad.so as needed:\n${dynamic}")
endif()
if(dynamic MATCHES "libstdc\\+\\+")
  message(FATAL_ERROR "the library needs libstdc++:\n${dynamic}")
endif()
# The loader's logging globals and libllad.so's register access are the
# only names left undefined; any other of the SDK's or the simulation's is
# one nobody supplies.
kv_check_dyn_symbols(READELF ${READELF} LIBRARY ${LIBRARY} EXPORTS ${exports} LOADER ${loader} ${llad}
  FOREIGN "^(RM|rm|sim_|llad_|gbus_|_Z)")
