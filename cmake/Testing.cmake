# GoogleTest from Debian's source package, built inside each preset's tree.
if(NOT KV_TESTS)
  return()
endif()
enable_testing()
set(KV_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources")
if(NOT TARGET gtest)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
  add_subdirectory(${KV_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
endif()
include(GoogleTest)

# Emulator prefix (words separated by spaces) for tests that start the
# project's programs themselves.
if(CMAKE_CROSSCOMPILING_EMULATOR)
  list(JOIN CMAKE_CROSSCOMPILING_EMULATOR " " KV_EMULATOR)
else()
  set(KV_EMULATOR "")
endif()

# kv_gtest(name SOURCES ... LIBS ... LABELS ... [TIMEOUT s] [PROPERTIES name value ...])
# PROPERTIES are further test properties of every discovered test.
function(kv_gtest name)
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS;LABELS;PROPERTIES" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  kv_warnings(${name})
  target_link_libraries(${name} PRIVATE ${T_LIBS} gtest gmock gtest_main)
  if(NOT T_LABELS)
    set(T_LABELS unit)
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT ${T_TIMEOUT} ${T_PROPERTIES})
  # The labels are set on the discovered tests by a file of their own: the
  # discovery hands its properties on as one flat list, where a second label
  # would be read as the name of the next property.
  set(_kv_labels_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_labels.cmake)
  file(WRITE ${_kv_labels_file}
    "foreach(_kv_test IN LISTS ${name}_TESTS)\n"
    "  set_tests_properties(\"\${_kv_test}\" PROPERTIES LABELS \"${T_LABELS}\")\n"
    "endforeach()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${_kv_labels_file})
endfunction()
