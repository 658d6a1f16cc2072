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
set(loader g_enable_redev_logging REDEV_DBG_ACTIVE_MODULES REDEV_DBG_ACTIVE_LOG_TYPES gStartTime)
set(llad llad_open llad_close gbus_open gbus_close gbus_read_uint32 gbus_write_uint32)
# Symbols the static linker and the ELF ABI put into every shared object.
set(linker_made _init _fini _edata _end __bss_start _DYNAMIC_LINKING __RLD_MAP _gp_disp _fbss _fdata _ftext)

execute_process(COMMAND ${READELF} -d ${LIBRARY} OUTPUT_VARIABLE dynamic)
if(NOT dynamic MATCHES "NEEDED[^\n]*\\[libllad\\.so\\]")
  message(FATAL_ERROR "the library does not list libllad.so as needed:\n${dynamic}")
endif()
if(dynamic MATCHES "libstdc\\+\\+")
  message(FATAL_ERROR "the library needs libstdc++:\n${dynamic}")
endif()
set(sanitized FALSE)
if(dynamic MATCHES "lib(a|ub)san")
  set(sanitized TRUE)
endif()

execute_process(COMMAND ${READELF} --dyn-syms -W ${LIBRARY} OUTPUT_VARIABLE table RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "readelf failed on ${LIBRARY}")
endif()
string(REPLACE "\n" ";" lines "${table}")
set(defined "")
set(from_loader "")
set(from_llad "")
set(foreign "")
foreach(line IN LISTS lines)
  if(NOT line MATCHES "^ *[0-9]+: +[0-9a-f]+ +[0-9]+ +([A-Z_]+) +([A-Z_]+) +([A-Z_]+) +([A-Z0-9_]+) +(.+)$")
    continue()
  endif()
  set(type ${CMAKE_MATCH_1})
  set(bind ${CMAKE_MATCH_2})
  set(ndx ${CMAKE_MATCH_4})
  string(STRIP "${CMAKE_MATCH_5}" name)
  string(REGEX REPLACE " \\([0-9]+\\)$" "" name "${name}")
  if(bind STREQUAL "LOCAL")
    continue()
  endif()
  string(REGEX REPLACE "@.*$" "" base "${name}")
  if(ndx STREQUAL "UND")
    if(base IN_LIST loader)
      list(APPEND from_loader ${base})
    elseif(base IN_LIST llad)
      list(APPEND from_llad ${base})
    elseif(name MATCHES "@" OR bind STREQUAL "WEAK" OR base MATCHES "^__(asan|ubsan|sanitizer|lsan)_" OR sanitized)
      # C library, runtime and sanitizer symbols
    else()
      list(APPEND foreign ${name})
    endif()
  elseif(base MATCHES "^__odr_asan[.]")
    # AddressSanitizer's marker beside each exported variable
  elseif(NOT base IN_LIST linker_made AND NOT type STREQUAL "SECTION")
    list(APPEND defined ${base})
  endif()
endforeach()

list(SORT defined)
set(want ${exports})
list(SORT want)
if(NOT defined STREQUAL want)
  set(extra ${defined})
  list(REMOVE_ITEM extra ${want})
  set(missing ${want})
  list(REMOVE_ITEM missing ${defined})
  message(FATAL_ERROR "exports differ\nnot expected: ${extra}\nmissing: ${missing}")
endif()
list(REMOVE_DUPLICATES from_loader)
list(SORT from_loader)
set(want ${loader})
list(SORT want)
if(NOT from_loader STREQUAL want)
  message(FATAL_ERROR "logging globals left to the loader: ${from_loader}\nexpected: ${want}")
endif()
list(REMOVE_DUPLICATES from_llad)
list(SORT from_llad)
set(want ${llad})
list(SORT want)
if(NOT from_llad STREQUAL want)
  message(FATAL_ERROR "register access taken from libllad.so: ${from_llad}\nexpected: ${want}")
endif()
if(foreign)
  message(FATAL_ERROR "undefined symbols nobody supplies: ${foreign}")
endif()
list(LENGTH defined count)
message(STATUS "${count} exports; loader supplies: ${from_loader}; libllad.so: ${from_llad}")
