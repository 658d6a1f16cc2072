# The dynamic symbol check of a loaded library, for the -P scripts of the
# library tests:
#   kv_check_dyn_symbols(READELF <readelf> LIBRARY <lib.so> EXPORTS <names...>
#     LOADER <names...> FOREIGN <regex> [OPTIONAL <names...>] [THUNK_OFFSETS])
# The library must define exactly EXPORTS (OPTIONAL may be there too), leave
# exactly LOADER undefined, and need nothing else unversioned: an undefined
# name matching FOREIGN is one nobody loading the library supplies.
# THUNK_OFFSETS compares virtual thunks as "_ZTv0_n*_" (the offset depends
# on the pointer size). The including script sets policy CMP0057 (IN_LIST).

# Symbols the static linker and the ELF ABI put into every shared object.
set(KV_LINKER_MADE _init _fini _edata _end __bss_start _DYNAMIC_LINKING __RLD_MAP _gp_disp _fbss _fdata _ftext)

function(kv_check_dyn_symbols)
  cmake_parse_arguments(S "THUNK_OFFSETS" "READELF;LIBRARY;FOREIGN" "EXPORTS;LOADER;OPTIONAL" ${ARGN})
  execute_process(COMMAND ${S_READELF} -d ${S_LIBRARY} OUTPUT_VARIABLE dynamic)
  # Under a sanitizer runtime the C library's functions appear unversioned.
  set(sanitized FALSE)
  if(dynamic MATCHES "lib(a|ub)san")
    set(sanitized TRUE)
  endif()
  execute_process(COMMAND ${S_READELF} --dyn-syms -W ${S_LIBRARY} OUTPUT_VARIABLE table RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "readelf failed on ${S_LIBRARY}")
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
      if(base IN_LIST S_LOADER)
        list(APPEND undefined ${base})
      elseif(base MATCHES "${S_FOREIGN}")
        list(APPEND foreign ${name})
      elseif(name MATCHES "@" OR bind STREQUAL "WEAK" OR base MATCHES "^__(asan|ubsan|sanitizer|lsan)_" OR sanitized)
        # C library, runtime and sanitizer symbols
      else()
        list(APPEND foreign ${name})
      endif()
    elseif(NOT base IN_LIST KV_LINKER_MADE AND NOT type STREQUAL "SECTION"
           AND NOT (sanitized AND base MATCHES "^__(asan|ubsan|odr_asan)"))
      if(S_THUNK_OFFSETS)
        string(REGEX REPLACE "^_ZTv0_n[0-9]+_" "_ZTv0_n*_" base "${base}")
      endif()
      list(APPEND defined ${base})
    endif()
  endforeach()

  if(S_OPTIONAL)
    list(REMOVE_ITEM defined ${S_OPTIONAL})
  endif()
  list(SORT defined)
  set(want_defined ${S_EXPORTS})
  list(SORT want_defined)
  if(NOT defined STREQUAL want_defined)
    message(FATAL_ERROR "defined symbols: ${defined}\nexpected: ${want_defined}")
  endif()
  list(REMOVE_DUPLICATES undefined)
  list(SORT undefined)
  set(want_undefined ${S_LOADER})
  list(SORT want_undefined)
  if(NOT undefined STREQUAL want_undefined)
    message(FATAL_ERROR "undefined loader symbols: ${undefined}\nexpected: ${want_undefined}")
  endif()
  if(foreign)
    message(FATAL_ERROR "undefined symbols nobody supplies: ${foreign}")
  endif()
  message(STATUS "exports: ${defined}; loader supplies: ${undefined}")
endfunction()
