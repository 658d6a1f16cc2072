# A chip SDK tree outside the project: headers under include/ (rmdef.h,
# rua.h, dcc.h ...), static or shared libraries under lib/. Every library
# found there is linked, as one group since the SDK's libraries call each
# other; system libraries they need are named in KV_CHIP_SDK_SYSTEM_LIBS.
# Sets ChipSDK_FOUND and the imported target ChipSDK::ChipSDK.
set(ChipSDK_ROOT "${KV_CHIP_SDK}")
find_path(ChipSDK_INCLUDE_DIR rmdef.h PATHS "${ChipSDK_ROOT}/include" NO_DEFAULT_PATH)
file(GLOB ChipSDK_LIBRARIES "${ChipSDK_ROOT}/lib/*.a" "${ChipSDK_ROOT}/lib/*.so")
list(SORT ChipSDK_LIBRARIES)
include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(ChipSDK REQUIRED_VARS ChipSDK_INCLUDE_DIR ChipSDK_LIBRARIES)
if(ChipSDK_FOUND AND NOT TARGET ChipSDK::ChipSDK)
  add_library(ChipSDK::ChipSDK INTERFACE IMPORTED)
  set_target_properties(ChipSDK::ChipSDK PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES "${ChipSDK_INCLUDE_DIR}"
    INTERFACE_LINK_LIBRARIES "-Wl,--start-group;${ChipSDK_LIBRARIES};-Wl,--end-group;${KV_CHIP_SDK_SYSTEM_LIBS}")
endif()
mark_as_advanced(ChipSDK_INCLUDE_DIR)
