// The video site's feed tree and its entry files: one text file per video,
// nine lines (title, user, duration, views, rating, category, page URL,
// thumbnail URL, description), as the feed builder writes them.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "rmdef.h"

namespace yt {

// The feed folders in index order (9 users, 10 search, 11 favourites).
constexpr RMuint32 kFeedCount = 12;
constexpr RMuint32 kFeedUsers = 9, kFeedSearch = 10, kFeedFavorites = 11;
extern const char* const kFeedFolders[kFeedCount];

constexpr std::size_t kTextBytes = 1024;     // each text line's room (1023 kept)
constexpr std::size_t kCategoryBytes = 64;   // the category's room (63 kept)

struct VideoInfo {
  char title[kTextBytes];
  char user[kTextBytes];
  RMuint32 duration;
  RMuint32 views;
  float rating;
  char category[kCategoryBytes];
  char pageUrl[kTextBytes];
  char thumbnailUrl[kTextBytes];
  char description[kTextBytes];
};

// Reads an entry file's bytes: lines end at "\n" (a trailing "\r" and
// anything from a NUL on are dropped), each cut to its room at a UTF-8
// character boundary. Numbers are plain decimal digits that fit 32 bits
// (anything else is 0); the rating is a finite decimal fraction (else 0).
// Missing lines stay empty.
VideoInfo ParseEntryFile(const std::string& bytes);

// Bytes of the first `chars` whole UTF-8 characters of a text (a byte that
// is not a continuation byte starts a character).
std::size_t Utf8PrefixBytes(const char* text, std::size_t chars);
// Characters of a text, counted as above.
std::size_t Utf8Chars(const char* text);
// Characters first+1 .. first+count of a text into `out` (capacity bytes,
// whole characters that fit).
void Utf8Slice(const char* text, std::size_t first, std::size_t count, char* out, std::size_t capacity);

// The rating picture's number: the rating rounded, 0 to 5.
int RatePicture(float rating);

// The wget found on PATH as an argument vector: "wget", "-q", then
// "-T" and the seconds when that wget takes a network time-out (GNU wget;
// busybox builds without it refuse the option), then `rest`. The answer of
// the version probe is kept per PATH.
std::vector<std::string> WgetCall(const char* timeoutSeconds, std::vector<std::string> rest);

}  // namespace yt
