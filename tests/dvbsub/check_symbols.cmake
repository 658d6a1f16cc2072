# cmake -DREADELF=<readelf> -DLIBRARY=<libdvbsublib.so> -P check_symbols.cmake
cmake_policy(SET CMP0057 NEW)
# The library defines exactly its six exports, leaves the memory hooks and
# the demultiplexer to the loader, and needs no C++ runtime.
set(exports RMDVBSubsOpen RMDVBSubsRegisterCallback RMDVBSubsSendData RMDVBSubsFlushAll RMDVBSubsClose
    parser_spu_rmvdemux_callback)
set(loader RMMalloc RMRealloc RMFree RMMemset RMMemcpy RMCreateVdemux RMvdemuxSetType RMvdemuxReset
    RMvdemuxSetCallbackData RMvdemuxDemux RMDeleteVdemux)
execute_process(COMMAND ${READELF} -d ${LIBRARY} OUTPUT_VARIABLE dynamic)
if(dynamic MATCHES "libstdc\\+\\+")
  message(FATAL_ERROR "the library needs libstdc++:\n${dynamic}")
endif()
include(${CMAKE_CURRENT_LIST_DIR}/../support/dyn_symbols.cmake)
# SDK or C++ names are ones nobody loading the library supplies.
kv_check_dyn_symbols(READELF ${READELF} LIBRARY ${LIBRARY} EXPORTS ${exports} LOADER ${loader}
  FOREIGN "^(RM|rm|parser_|_Z)")
