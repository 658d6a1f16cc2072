// The picture checks' and conversions' helpers that need no controller:
// extensions, the viewer's size line, the playback target size, the
// converter's time bound and its stop, the DVD audio stream's text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "rmdef.h"

namespace pictures {

// The longest extension a picture check looks at.
constexpr std::size_t kMaxExtension = 1024;
// The largest frame a converted picture fits.
constexpr int kFrameWidth = 1920, kFrameHeight = 1080;

// The text after the last '.' of the path; empty when there is none, or
// when it is longer than kMaxExtension.
std::string Extension(const char* path);
// Case-insensitive comparison of an extension with a lower-case name.
bool ExtensionIs(const std::string& extension, const char* lower);

// "W x H" of the viewer's size line: non-negative decimal numbers only
// (at most 9 digits each), spaces around the 'x'; false leaves both as
// they are.
bool ParseViewerSize(const char* line, int* width, int* height);

// The size a W x H picture is converted to for playback: fitted into the
// frame in single precision, odd sides made even.
void PlaybackTarget(int width, int height, int* targetWidth, int* targetHeight);

// The next usable line of the music list into `buffer` without its line
// end: an absolute path that fits. Lines too long for the buffer and other
// lines are passed over; the end of the list goes back to its start once.
// False when a whole pass gives none.
bool NextMusicLine(std::FILE* list, char* buffer, std::size_t size);

// The converter's and the viewer's runs are bounded by this many ms (real
// time: they are real programs); 0 or less restores the default.
void SetConversionTimeoutMs(std::int64_t ms);
std::int64_t ConversionTimeoutMs();
// Ends the conversions running now (their own converter processes only);
// each answers 9. Conversions started later run normally.
void StopConversions();
// Converter processes of this program running now.
std::size_t ConversionsRunning();

}  // namespace pictures

// A DVD audio stream as the disc's information gives it.
struct RMdvdAudioStream {
  RMuint32 codec;         // 0-9 named; others "Unknown"
  RMuint32 channelsLess;  // channel count minus one
  RMuint8 hasLanguage;
  RMuint32 language;      // two lower-case letters, the first in the higher byte
};
