// The live slide show's state (the file player's picture model reads it),
// the slide time, and the picture list file of the worker slide show.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "common/device_path.h"
#include "common/time_scale.h"
#include "controller/pictures_part.h"
#include "gui/gui_navigation.h"

std::atomic<RMuint32> p_sd_slide_time{0};

namespace {

constexpr RMuint32 kSlideShowAutomatic = 1;
constexpr std::size_t kPathMax = 1024;

// One line of the list file; a name that would make two lines is left out.
bool ListLine(std::FILE* f, const char* text) {
  if (std::strchr(text, '\n') || std::strchr(text, '\r')) return false;
  std::fprintf(f, "%s\n", text);
  return true;
}

}  // namespace

void PicturesPart::kq_setSlideShow(RMuint32 state) {
  slideShowState = state;
  if (state != kSlideShowAutomatic) return;
  slideShowStarted = 1;
  std::lock_guard<std::mutex> g(slideShowStartLock);
  slideShowStartMs = kv::MonotonicMillis();
}

RMstatus PicturesPart::p_isoDate2file(const char* listFile) {
  if (!listFile || !m_pnav) return RM_ERROR;
  const std::string path = kv::DevicePath(listFile);
  ::unlink(path.c_str());
  std::FILE* f = std::fopen(path.c_str(), "we");
  if (!f) return RM_ERROR;
  const bool server = m_playerMode == KELVARO_MODE_FILES;
  RMkelvaroGuiNavigation& nav = *m_pnav;
  RMkelvaroGuiNavigation::ListLock lock(nav.ListMutex());
  const RMuint32 count = nav.m_isoData.entries ? nav.m_isoData.numItems : 0;
  const RMuint32 first = count ? nav.p_get_current_index() % count : 0;
  for (RMuint32 step = 0; step < count; ++step) {
    const RMuint32 index = (first + step) % count;
    const typeIsoFile& entry = nav.m_isoData.entries[index];
    if (entry.isDir) continue;
    if (RMkelvaroGuiNavigation::GetFileType(server ? entry.uri : entry.name, GUI_FILE_ANY) != GUI_FILE_PICTURE)
      continue;
    char full[kPathMax];
    if (nav.GetFilePath(index, full, sizeof full) != RM_OK) continue;
    if (!ListLine(f, full)) continue;
    if (server) std::fprintf(f, "%lu\n", static_cast<unsigned long>(index));
  }
  std::fclose(f);
  return RM_OK;
}
