// The photo information table: the name and size of the picture shown and,
// for a JPEG, three EXIF lines from "/upgrade/exif.sh". Called by the
// picture threads and the slide-show workers as well as the command table,
// so it takes no upnp_mutex; every call has an answer file of its own.
#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/device_path.h"
#include "common/process_runner.h"
#include "common/time_scale.h"
#include "controller/exif_lines.h"
#include "controller/pictures_part.h"
#include "gui/gui_navigation.h"
#include "gui/text_helpers.h"

namespace {

constexpr const char* kExifScript = "/upgrade/exif.sh";
constexpr const char* kAnswerTemplate = "/tmp/exif.XXXXXX";
constexpr int kPlainNameWidth = 80;
constexpr int kOpenTries = 5;  // the answer file, one second apart
constexpr std::uint64_t kRetryMicros = 1000000;
constexpr std::size_t kSizeText = 64;
constexpr std::size_t kPathCapacity = 2048;

// An answer file made for one call, removed with it.
class AnswerFile {
 public:
  AnswerFile() {
    std::string host = kv::DevicePath(kAnswerTemplate);
    fd_ = mkstemp(&host[0]);
    if (fd_ < 0) return;
    host_ = host;
    devicePath_ = std::string("/tmp/") + host.substr(host.rfind('/') + 1);
  }
  ~AnswerFile() {
    if (fd_ >= 0) {
      ::close(fd_);
      ::unlink(host_.c_str());
    }
  }
  bool Made() const { return fd_ >= 0; }
  const std::string& DevicePath() const { return devicePath_; }

 private:
  int fd_ = -1;
  std::string host_, devicePath_;
};

// The text item k of a table gets `text`.
void SetItem(guiTextTableType* table, RMuint16 k, const char* text) {
  if (k >= table->nbItems || k >= GUI_MAX_TEXT_ITEMS || !table->items[k]) return;
  std::snprintf(table->items[k]->row.text, sizeof table->items[k]->row.text, "%s", text);
}

const char* FileNameOf(const char* path) {
  const char* name = p_GetFileName(path);
  return name ? name : path;
}

}  // namespace

RMuint8 PicturesPart::p_detect_jpeg(const char* path) {
  if (!path) return 0;
  const char* dot = std::strrchr(path, '.');
  if (!dot) return 0;
  std::string ext(dot);
  for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
  if (ext.find("jpeg") != std::string::npos) {
    std::printf("jpeg\n");
    return 1;
  }
  if (ext.find("jpg") != std::string::npos) {
    std::printf("jpg\n");
    return 1;
  }
  return 0;
}

void PicturesPart::getExifResult(const char* answerPath, exif::Lines* lines) {
  std::FILE* in = nullptr;
  for (int i = 0; i < kOpenTries && !(in = std::fopen(kv::DevicePath(answerPath).c_str(), "r")); ++i) {
    if (i + 1 < kOpenTries) kv::SleepNominalMicros(kRetryMicros);
  }
  exif::ReadLines(in, lines);
  if (in) std::fclose(in);
}

RMstatus PicturesPart::p_DisplayPhotoFileInfo(const char* path, RMuint8 show) {
  if (!m_pnav || !path) return RM_ERROR;
  guiTextTableType table{};
  if (m_playerMode == KELVARO_MODE_FILES) {
    std::printf("p_DisplayPhotoFile(): not support Streaming Photo Info. mode=%d\n", int(m_playerMode.load()));
    if (m_pnav->GetTextTable(m_pnav->FixedTextTable(FIXED_PHOTO_INFO_TABLE_S), &table) != RM_OK) return RM_ERROR;
    char name[GUI_ISO_TEXT];
    const RMint32 index = m_pnav->p_uri2index(path, name, sizeof name);
    if (index < 0) {
      std::printf("p_DisplayPhotoFileInfo_noexif2() failed to find (%s)\n", path);
      return RM_ERROR;
    }
    char size[kSizeText] = "";
    m_pnav->p_UPnP_GetFileSize(RMuint32(index), size, sizeof size);
    PhotoPlainItem(&table, name, size, 0);
  } else if (p_detect_jpeg(path)) {
    if (m_pnav->GetTextTable(m_pnav->FixedTextTable(FIXED_PHOTO_INFO_TABLE), &table) != RM_OK) return RM_ERROR;
    exif::Items items;
    p_PhotoExifItems(path, &items);
    m_pnav->kq_enter_screensaver_lock();
    for (int i = 0; i < exif::kLines; ++i) SetItem(&table, RMuint16(i), items.text[i]);
    m_pnav->kq_leave_screensaver_lock();
  } else {
    if (m_pnav->GetTextTable(m_pnav->FixedTextTable(FIXED_PHOTO_INFO_TABLE_S), &table) != RM_OK) return RM_ERROR;
    char size[kSizeText] = "";
    if (m_pnav->p_GetFileSize(path, size, sizeof size) != RM_OK) size[0] = '\0';
    PhotoPlainItem(&table, FileNameOf(path), size, kPlainNameWidth);
  }
  return m_pnav->DisplayTextTable(&table, show, 1);
}

void PicturesPart::p_PhotoExifItems(const char* path, exif::Items* items) {
  exif::Lines lines{};
  AnswerFile answer;
  // A path is one argument; one that reads as an option is not asked about.
  if (answer.Made() && !kv::LooksLikeOption(path)) {
    kv::Run({kExifScript, path, answer.DevicePath()});
    getExifResult(answer.DevicePath().c_str(), &lines);
  }
  char size[kSizeText] = "";
  if (m_pnav->p_GetFileSize(path, size, sizeof size) != RM_OK) size[0] = '\0';
  exif::Compose(FileNameOf(path), lines, size, items);
}

// Item 0 of the plain table: the name (cut to `width` when not 0) and the
// size when known.
void PicturesPart::PhotoPlainItem(guiTextTableType* table, const char* name, const char* size, int width) {
  char text[exif::kItemBytes];
  std::snprintf(text, sizeof text, "%s", name ? name : "");
  if (width) limit_string_size(text, width);
  const std::size_t n = std::strlen(text);
  if (size && *size) std::snprintf(text + n, sizeof text - n, ", %s", size);
  m_pnav->kq_enter_screensaver_lock();
  SetItem(table, 0, text);
  m_pnav->kq_leave_screensaver_lock();
}

RMstatus PicturesPart::p_DisplayPhotoFileInfo(RMuint32) {
  if (!m_pnav || PlayListCount() == 0) return RM_ERROR;
  char path[kPathCapacity];
  if (m_pnav->p_get_current_filename_full(path, sizeof path) != RM_OK) return RM_ERROR;
  return p_DisplayPhotoFileInfo(path, infoShown);
}
