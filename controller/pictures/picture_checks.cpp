// Whether a picture may be shown: by its extension and by the size the
// viewer reads from it.
#include <cstdio>

#include "controller/pictures_part.h"
#include "controller/picture_tools.h"

namespace {

// JPEG, GIF and PNG pictures up to this many pixels a side.
constexpr int kMaxPictureSide = 5616;
// Bitmaps below this many pixels a side.
constexpr int kBitmapSideLimit = 2048;

bool OneOf(const std::string& extension, std::initializer_list<const char*> names) {
  for (const char* name : names)
    if (pictures::ExtensionIs(extension, name)) return true;
  return false;
}

}  // namespace

RMbool PicturesPart::IsJPEG(const char* path) {
  return path && OneOf(pictures::Extension(path), {"jpg", "jpeg"});
}

RMbool PicturesPart::IsSupportedPictureFile(const char* path) {
  return path && OneOf(pictures::Extension(path), {"jpg", "jpeg", "bmp", "gif", "png"});
}

RMuint8 PicturesPart::p_CheckPicResolution(const char* path) {
  if (!path) return kPictureCheckNoPath;
  const std::string extension = pictures::Extension(path);
  if (extension.empty()) return 0;
  int width = 0, height = 0;
  t_detect_resolution_of_picture(path, &width, &height);
  std::printf("p_CheckPicResolution() file(%s)w=%d h=%d\n", path, width, height);
  if (OneOf(extension, {"jpg", "jpeg", "gif", "png"}))
    return width <= kMaxPictureSide && height <= kMaxPictureSide ? 1 : 0;
  if (pictures::ExtensionIs(extension, "bmp")) return width < kBitmapSideLimit && height < kBitmapSideLimit ? 1 : 0;
  return 0;
}
