// The playing file's last time data (message 600): written by the players'
// threads, read on the main thread. Each word is an atomic; a sequence
// count lets a reader take both words as one record without a lock.
#pragma once

#include <atomic>

#include "player/media_player_iface.h"

class SharedFileInfo {
 public:
  std::atomic<RMuint32> playTime{0};
  std::atomic<RMuint32> info{0};

  SharedFileInfo& operator=(const typeKelvaroFileInfo& value) {
    Store(value);
    return *this;
  }
  // The sequence is odd while a writer changes the words; writers take
  // turns on it (two stores each, nothing that can block).
  void Store(const typeKelvaroFileInfo& value) {
    RMuint32 even = m_sequence.load();
    for (;;) {
      even &= ~1u;
      if (m_sequence.compare_exchange_weak(even, even + 1)) break;
    }
    playTime = value.playTime;
    info = value.info;
    m_sequence = even + 2;
  }
  // Both words of one write: read again while a write was under way.
  typeKelvaroFileInfo Load() const {
    for (;;) {
      const RMuint32 before = m_sequence.load();
      typeKelvaroFileInfo value{playTime.load(), info.load()};
      if ((before & 1u) == 0 && m_sequence.load() == before) return value;
    }
  }

 private:
  std::atomic<RMuint32> m_sequence{0};
};
