# Graphics family: pictures (libpng, libjpeg, and stb_image from libstb-dev
# for BMP), text (FreeType with a DejaVu font) and PNG snapshots.
find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)
find_package(Freetype REQUIRED)
find_path(KV_STB_INCLUDE_DIR stb/stb_image.h REQUIRED)
target_include_directories(kvsdk_sim PRIVATE ${KV_STB_INCLUDE_DIR})
target_link_libraries(kvsdk_sim PUBLIC PNG::PNG JPEG::JPEG Freetype::Freetype)
# The BMP decoder is Debian's stb_image header compiled here; its own code
# is not held to the project's warnings.
set_source_files_properties(${CMAKE_CURRENT_SOURCE_DIR}/src/gfx_picture_bmp.cpp PROPERTIES COMPILE_OPTIONS -w)
