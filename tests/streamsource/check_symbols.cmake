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
include(${CMAKE_CURRENT_LIST_DIR}/../support/dyn_symbols.cmake)
# SDK and simulation names are ones nobody loading the library supplies.
kv_check_dyn_symbols(READELF ${READELF} LIBRARY ${LIBRARY} EXPORTS ${exports} LOADER ${loader}
  OPTIONAL ${optional} FOREIGN "^(RM|rm|sim_)" THUNK_OFFSETS)
