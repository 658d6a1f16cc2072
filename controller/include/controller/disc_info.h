// What the disc players report for the information text table.
#pragma once

#include "rmdef.h"

// Audio CD: track count and current track, elapsed seconds.
struct typeKelvaroCddaInfo {
  RMuint8 trackCount;
  RMuint8 track;
  RMuint16 padding;
  RMuint32 playTime;
};

// (S)VCD: tracks and entries (count, current), elapsed seconds.
struct typeKelvaroVcdInfo {
  RMuint8 trackCount;
  RMuint8 track;
  RMuint8 entryCount;
  RMuint8 entry;
  RMuint32 playTime;
};

// DVD: title and chapter (count, current), elapsed seconds, the audio
// streams, the subtitle (on, language known, its two stored letters, number,
// count) and the angle (current, count).
struct typeKelvaroDvdInfo {
  RMint8 titleCount;
  RMint8 title;
  RMint8 chapterCount;
  RMint8 chapter;
  RMuint32 playTime;
  RMuint8 audioCount;
  char audioText[32];
  RMuint8 subtitleOn;
  RMuint8 subtitleLanguageKnown;
  RMuint8 subtitleLanguage[2];
  RMuint8 subtitle;
  RMuint8 subtitleCount;
  RMuint8 angle;
  RMuint8 angleCount;
};
