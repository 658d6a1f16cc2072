# Debian's libtinyxml-dev: imported target TinyXML::TinyXML.
find_path(TinyXML_INCLUDE_DIR tinyxml.h)
find_library(TinyXML_LIBRARY NAMES tinyxml)
include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(TinyXML REQUIRED_VARS TinyXML_LIBRARY TinyXML_INCLUDE_DIR)
if(TinyXML_FOUND AND NOT TARGET TinyXML::TinyXML)
  add_library(TinyXML::TinyXML UNKNOWN IMPORTED)
  set_target_properties(TinyXML::TinyXML PROPERTIES
    IMPORTED_LOCATION ${TinyXML_LIBRARY}
    INTERFACE_INCLUDE_DIRECTORIES ${TinyXML_INCLUDE_DIR})
  # The library is built with or without STL support; callers must match it.
  file(STRINGS ${TinyXML_INCLUDE_DIR}/tinyxml.h _tx_stl REGEX "^[ \t]*#[ \t]*define[ \t]+TIXML_USE_STL")
  if(_tx_stl)
    set_property(TARGET TinyXML::TinyXML PROPERTY INTERFACE_COMPILE_DEFINITIONS TIXML_USE_STL)
  endif()
endif()
mark_as_advanced(TinyXML_INCLUDE_DIR TinyXML_LIBRARY)
