# cmake -DREADELF=<readelf> -DLIBRARY=<libstreamsourcelib.so> -P check_symbols.cmake
cmake_policy(SET CMP0057 NEW)
# The library exports its three classes (members, vtable, VTT, typeinfo and
# the virtual-base thunks) and nothing else, and leaves the VOD functions to
# the loader. Thunk offsets depend on the pointer size: they are compared as
# "_ZTv0_n*_".
set(exports
  _ZN5REDEV13CStreamSource11GetPositionEPxPNS_11IDataSource9EDSResultE
  _ZN5REDEV13CStreamSource11OpenSessionEPcPNS_11IDataSource9EDSResultE
  _ZN5REDEV13CStreamSource12CloseSessionEPNS_11IDataSource9EDSResultE
  _ZN5REDEV13CStreamSource16GetChannelParamsEPNS_14SChannelParamsE
  _ZN5REDEV13CStreamSource28GetFormatSpecificCPInterfaceEv
  _ZN5REDEV13CStreamSource4OpenEPcPNS_11IDataSource9EDSResultE
  _ZN5REDEV13CStreamSource4PlayEiPNS_11IDataSource9EDSResultE
  _ZN5REDEV13CStreamSource4ReadEPvmPhPNS_11IDataSource9EDSResultE
  _ZN5REDEV13CStreamSource4SeekEPvxbPNS_11IDataSource9EDSResultE
  _ZN5REDEV13CStreamSource4StopEPNS_11IDataSource9EDSResultE
  _ZN5REDEV13CStreamSource5CloseEPv
  _ZN5REDEV13CStreamSource5FlushEPvb
  _ZN5REDEV13CStreamSource5PauseEPNS_11IDataSource9EDSResultE
  _ZN5REDEV13CStreamSource6ResumeEiPNS_11IDataSource9EDSResultE
  _ZN5REDEV13CStreamSourceD0Ev
  _ZN5REDEV13CStreamSourceD1Ev
  _ZN5REDEV13CStreamSourceD2Ev
  _ZN9REDEV_DTV14CFilterControl12RemoveStreamEPc
  _ZN9REDEV_DTV14CFilterControl4InitEv
  _ZN9REDEV_DTV14CFilterControl4StopEv
  _ZN9REDEV_DTV14CFilterControl5CleanEv
  _ZN9REDEV_DTV14CFilterControl5StartEv
  _ZN9REDEV_DTV14CFilterControl8GetFDptrEv
  _ZN9REDEV_DTV14CFilterControl9AddStreamEPc
  _ZN9REDEV_DTV14CFilterControlC1EPc
  _ZN9REDEV_DTV14CFilterControlC2EPc
  _ZN9REDEV_DTV14CFilterControlD1Ev
  _ZN9REDEV_DTV14CFilterControlD2Ev
  _ZTIN5REDEV11IDataSourceE
  _ZTIN5REDEV13CStreamSourceE
  _ZTSN5REDEV11IDataSourceE
  _ZTSN5REDEV13CStreamSourceE
  _ZTTN5REDEV13CStreamSourceE
  _ZTVN5REDEV13CStreamSourceE
  _ZTv0_n*_N5REDEV13CStreamSourceD0Ev
  _ZTv0_n*_N5REDEV13CStreamSourceD1Ev
  _ZTv0_n*_N5REDEV13CStreamSource28GetFormatSpecificCPInterfaceEv
  _ZTv0_n*_N5REDEV13CStreamSource16GetChannelParamsEPNS_14SChannelParamsE
  _ZTv0_n*_N5REDEV13CStreamSource4OpenEPcPNS_11IDataSource9EDSResultE
  _ZTv0_n*_N5REDEV13CStreamSource4ReadEPvmPhPNS_11IDataSource9EDSResultE
  _ZTv0_n*_N5REDEV13CStreamSource4SeekEPvxbPNS_11IDataSource9EDSResultE
  _ZTv0_n*_N5REDEV13CStreamSource5FlushEPvb
  _ZTv0_n*_N5REDEV13CStreamSource5CloseEPv)
# The interface's own inline parts: emitted (weak) only where the compiler
# does not fold them away, e.g. in unoptimised builds.
set(optional _ZTVN5REDEV11IDataSourceE _ZN5REDEV11IDataSourceD0Ev _ZN5REDEV11IDataSourceD1Ev
    _ZN5REDEV11IDataSourceD2Ev)
set(loader RMVODOpen RMVODSetup RMVODPlay RMVODPause RMVODResume RMVODStop RMVODGetPosition
    RMVODReadData RMVODClose)
# Symbols the static linker and the ELF ABI put into every shared object.
set(linker_made _init _fini _edata _end __bss_start _DYNAMIC_LINKING __RLD_MAP _gp_disp _fbss _fdata _ftext)

execute_process(COMMAND ${READELF} -d ${LIBRARY} OUTPUT_VARIABLE dynamic)
# Under a sanitizer runtime the C library's functions appear unversioned.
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
set(undefined "")
set(foreign "")
foreach(line IN LISTS lines)
  # Num: Value Size Type Bind Vis Ndx Name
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
      list(APPEND undefined ${base})
    elseif(base MATCHES "^(RM|rm|sim_)")
      list(APPEND foreign ${name})  # SDK names nobody loading the library supplies
    elseif(name MATCHES "@" OR bind STREQUAL "WEAK" OR base MATCHES "^__(asan|ubsan|sanitizer|lsan)_" OR sanitized)
      # C library, C++ runtime and sanitizer symbols
    else()
      list(APPEND foreign ${name})
    endif()
  elseif(NOT base IN_LIST linker_made AND NOT type STREQUAL "SECTION"
         AND NOT (sanitized AND base MATCHES "^__(asan|ubsan|odr_asan)"))
    string(REGEX REPLACE "^_ZTv0_n[0-9]+_" "_ZTv0_n*_" base "${base}")
    list(APPEND defined ${base})
  endif()
endforeach()

list(REMOVE_ITEM defined ${optional})
list(SORT defined)
set(want_defined ${exports})
list(SORT want_defined)
if(NOT defined STREQUAL want_defined)
  message(FATAL_ERROR "defined symbols: ${defined}\nexpected: ${want_defined}")
endif()
list(REMOVE_DUPLICATES undefined)
list(SORT undefined)
set(want_undefined ${loader})
list(SORT want_undefined)
if(NOT undefined STREQUAL want_undefined)
  message(FATAL_ERROR "undefined loader symbols: ${undefined}\nexpected: ${want_undefined}")
endif()
if(foreign)
  message(FATAL_ERROR "undefined symbols nobody supplies: ${foreign}")
endif()

message(STATUS "exports: ${defined}; loader supplies: ${undefined}")
