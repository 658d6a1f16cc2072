// The settings file reader: KEY=value lines into the settings record.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/device_path.h"
#include "controller/settings.h"

namespace {

// Turns settings text into fields of typeKelvaroSettings. LoadSettingsFile reads the whole file,
// ParseSettings cuts it into lines, ParseLine looks the key up in kKeys, and Store writes the
// value at the entry's offset in the form its Kind asks for, or hands it to a hook. Fields whose
// keys do not occur keep what the caller put there, and when a key is repeated the later line
// overwrites the earlier one.
enum class Kind { Text, U32, I8, U8, Present, Sort, Youtube };

struct KeyEntry {
  const char* key;
  Kind kind;
  std::size_t offset;  // in typeKelvaroSettings
  std::size_t size;    // text capacity
};

// offsetof and sizeof tie an entry to its member, so moving the member needs no change here. The
// Kind must still fit the member's width, because Store looks at size for text only.
#define KV_TEXT(key, member) \
  { key, Kind::Text, offsetof(typeKelvaroSettings, member), sizeof(typeKelvaroSettings::member) }
#define KV_NUMBER(key, kind, member) \
  { key, kind, offsetof(typeKelvaroSettings, member), sizeof(typeKelvaroSettings::member) }

// Keys are compared byte for byte, case included, so a spelling changed here no longer finds its
// line in existing files.
const KeyEntry kKeys[] = {
    KV_TEXT("IP", netIP),
    KV_TEXT("wIP", wlanIP),
    KV_TEXT("DNS", netDNS),
    KV_TEXT("GATEWAY", netGateway),
    KV_TEXT("NETMASK", netNetmask),
    KV_TEXT("PREFERNET", preferNet),
    KV_TEXT("LANGUAGE", language),
    KV_NUMBER("LANGUAGESET", Kind::Present, languageSet),
    KV_TEXT("HOSTNAME", hostName),
    KV_NUMBER("VOLUME", Kind::U32, volume),
    KV_NUMBER("BRIGHTNESS", Kind::I8, brightness),
    KV_NUMBER("CONTRAST", Kind::U8, contrast),
    KV_NUMBER("SATUTATION", Kind::U8, saturation),
    KV_NUMBER("AUDIOOUT", Kind::U32, audioOut),
    KV_NUMBER("AUDIOCHANNELS", Kind::U32, audioChannels),
    KV_NUMBER("HDDVIHDMI", Kind::U32, hdmiResolution),
    KV_NUMBER("HDYBPROUT", Kind::U32, componentResolution),
    KV_NUMBER("ACTIVEVIDEOOUTPUT", Kind::U32, activeVideoOutput),
    KV_NUMBER("TVSTANDARD", Kind::U32, tvStandard),
    KV_NUMBER("TVOUT", Kind::U32, tvOut),
    KV_NUMBER("HDDVIOUT", Kind::U32, hdDviOut),
    KV_NUMBER("SCART", Kind::U32, scart),
    KV_NUMBER("TVTYPE", Kind::U32, tvType),
    KV_NUMBER("VCDPBC", Kind::U32, vcdPbc),
    KV_NUMBER("JPEGDECODE", Kind::U32, jpegDecode),
    KV_NUMBER("DVDPARENTALLEVEL", Kind::U8, parentalLevel),
    KV_TEXT("DVDPARENTALPASSW", parentalPassword),
    KV_NUMBER("DVDREGION", Kind::U8, dvdRegion),
    KV_NUMBER("FORCENOHDMI", Kind::U8, forceNoHdmi),
    KV_NUMBER("SCREENSAVERDELAY", Kind::U32, saverDelay),
    KV_NUMBER("FONTSIZE", Kind::U32, fontSize),
    KV_NUMBER("HDMIRATE", Kind::U32, hdmiRate),
    KV_NUMBER("HDMIABIT", Kind::U32, hdmiAbit),
    KV_NUMBER("PREVIEW", Kind::U32, previewOn),
    KV_NUMBER("SLIDETIME", Kind::U32, slideTime),
    KV_TEXT("HDMI_MODE", hdmiMode),
    KV_TEXT("SD_MODE", sdMode),
    KV_TEXT("COMPONENT_MODE", componentMode),
    KV_TEXT("RESOLUTION", resolution),
    KV_NUMBER("BTLINK", Kind::U32, btLinks),
    KV_NUMBER("BTUPLOAD", Kind::U32, btUpload),
    KV_NUMBER("BTDOWNLOAD", Kind::U32, btDownload),
    {"SORT", Kind::Sort, 0, 0},
    {"YOUTUBE", Kind::Youtube, 0, 0},
};

#undef KV_TEXT
#undef KV_NUMBER

// Signed decimal at the start of the text (blanks first, then a sign);
// 0 without digits. Beyond 64 bits the value stops growing.
std::int64_t DecimalValue(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  // One sign at most is taken: "--5" then has no digit where one is expected and gives 0.
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  std::uint64_t v = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    // Tested before the step: below this bound, ten times v plus a digit of at most 9 still fits
    // in 64 bits.
    if (v < (UINT64_MAX - 9) / 10) v = v * 10 + static_cast<std::uint64_t>(text[i] - '0');
  }
  return negative ? -static_cast<std::int64_t>(v) : static_cast<std::int64_t>(v);
}

// Stores the value in the member's width (the low bits of the number, so
// that "-2147483648", the old way VOLUME was written, reads as 2147483648).
void Store(const KeyEntry& e, const std::string& value, typeKelvaroSettings* s, const typeSettingsHooks* hooks) {
  unsigned char* base = reinterpret_cast<unsigned char*>(s) + e.offset;
  // A negative number wraps here, and the casts below keep its low bits: -5 becomes the byte 0xFB,
  // which an I8 member reads as -5 again. A U8 member given 300 holds 44.
  const std::uint64_t n = static_cast<std::uint64_t>(DecimalValue(value));
  switch (e.kind) {
    case Kind::Text: {
      // One byte is kept for the terminator, so a 16-byte member takes 15 characters and the rest
      // is cut.
      const std::size_t len = value.size() < e.size - 1 ? value.size() : e.size - 1;
      std::memcpy(base, value.data(), len);
      base[len] = '\0';
      break;
    }
    case Kind::U32: {
      const RMuint32 v = static_cast<RMuint32>(n);
      std::memcpy(base, &v, sizeof v);
      break;
    }
    case Kind::I8:
    case Kind::U8:
      *base = static_cast<unsigned char>(n);
      break;
    // The key's presence is what counts: "LANGUAGESET=0" also stores 1.
    case Kind::Present: {
      const RMuint32 one = 1;
      std::memcpy(base, &one, sizeof one);
      break;
    }
    case Kind::Sort:
      // Hooks are optional; without one the line has no effect.
      if (hooks && hooks->sortMode) hooks->sortMode(hooks->user, static_cast<RMuint32>(n));
      break;
    case Kind::Youtube:
      // The pointer is valid only during this call, so a hook that keeps the text has to copy it.
      if (hooks && hooks->youtube) hooks->youtube(hooks->user, value.c_str());
      break;
  }
}

void ParseLine(std::string line, typeKelvaroSettings* s, const typeSettingsHooks* hooks) {
  if (line.size() <= 1 || line[0] == '\n' || line[0] == '#') return;
  if (line.back() == '\n') line.pop_back();
  const std::size_t first = line.find('=');
  if (first == std::string::npos) return;
  const std::string key = line.substr(0, first);
  // The key ends at the first '=' but the value starts after the last: "IP=a=b" stores "b". Blanks
  // are not trimmed, so "IP =x" matches no key.
  const std::string value = line.substr(line.rfind('=') + 1);
  for (const KeyEntry& e : kKeys) {
    if (key == e.key) {
      Store(e, value, s, hooks);
      return;
    }
  }
}

}  // namespace

// The text needs no terminator, as size alone bounds it, and hooks may be null.
void ParseSettings(const char* text, std::size_t size, typeKelvaroSettings* settings,
                   const typeSettingsHooks* hooks) {
  if (!text || !settings) return;
  std::size_t start = 0;
  while (start < size) {
    const void* nl = std::memchr(text + start, '\n', size - start);
    // The line includes its newline, and a last line without one runs to size: "A=1\nB=2" is cut
    // into bytes 0 to 3 and 4 to 6.
    const std::size_t end = nl ? static_cast<std::size_t>(static_cast<const char*>(nl) - text) + 1 : size;
    ParseLine(std::string(text + start, end - start), settings, hooks);
    start = end;
  }
}

// RM_OK means that the file was opened; an empty file or one with unknown keys also gives it.
RMstatus LoadSettingsFile(const char* devicePath, typeKelvaroSettings* settings, const typeSettingsHooks* hooks) {
  if (!devicePath || !settings) return RM_ERROR;
  std::FILE* f = std::fopen(kv::DevicePath(devicePath).c_str(), "rb");
  printf("LoadSettings()\n");
  if (!f) {
    printf("LoadSettings() error, open %s failed\n", devicePath);
    return RM_ERROR;
  }
  std::string text;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
  std::fclose(f);
  ParseSettings(text.data(), text.size(), settings, hooks);
  return RM_OK;
}
