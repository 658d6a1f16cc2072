# cmake -DCAT=<streamsource_cat> -DCLIP=<file> -DOUT=<file> [-DEMULATOR=<prefix>] -P cat_check.cmake
# The loader tool reads a file-backed stream and writes it back unchanged.
separate_arguments(emulator UNIX_COMMAND "${EMULATOR}")
execute_process(COMMAND ${emulator} ${CAT} file:${CLIP} 1316 OUTPUT_FILE ${OUT} ERROR_VARIABLE log
                RESULT_VARIABLE rc TIMEOUT 120)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "streamsource_cat failed (${rc}):\n${log}")
endif()
file(SHA256 ${CLIP} want)
file(SHA256 ${OUT} got)
if(NOT want STREQUAL got)
  message(FATAL_ERROR "the stream read back differs from ${CLIP}")
endif()
if(NOT log MATCHES "RM_ERRORENDOFFILE")
  message(FATAL_ERROR "no end of file in the log:\n${log}")
endif()
