# Warnings for the project's own targets (not for GoogleTest).
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  set(_kv_shadow -Wshadow=local)
else()
  set(_kv_shadow -Wshadow-uncaptured-local)
endif()
set(KV_WARNINGS -Wall -Wextra -Wpedantic ${_kv_shadow} -Wformat=2 -Wno-format-nonliteral
    -Wcast-align -Wnon-virtual-dtor -Wnull-dereference -Wundef)

function(kv_warnings target)
  target_compile_options(${target} PRIVATE
    $<$<COMPILE_LANGUAGE:CXX>:${KV_WARNINGS}>
    $<$<COMPILE_LANGUAGE:C>:-Wall -Wextra>)
endfunction()
