# The debug and time hooks the SDK's libraries call by name, as objects
# shared by kelvaro and the decoder test tools (which include this file
# also when app/ itself is not built).
if(NOT TARGET kvapp_hooks)
  add_library(kvapp_hooks OBJECT ${CMAKE_CURRENT_LIST_DIR}/debug_hooks.cpp ${CMAKE_CURRENT_LIST_DIR}/time_hooks.cpp)
  target_include_directories(kvapp_hooks PRIVATE ${CMAKE_CURRENT_LIST_DIR}/include)
  target_link_libraries(kvapp_hooks PUBLIC kvsdk_headers kvcommon)
  kv_warnings(kvapp_hooks)
endif()
