// The play list: the playable entries of one kind taken from the file list,
// stepped through under the repeat, shuffle and single-file rules. Runs on
// the main thread, inside a key (upnp_mutex held by the key path) or inside
// the CLOSE notification's step (which takes the same mutex).
#include <sys/time.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "controller/playback_part.h"
#include "controller/main_selection.h"
#include "gui/gui_navigation.h"
#include "rmhooks.h"

namespace {

// Timers a photo list runs: the slide show and its picture change.
constexpr std::size_t kPathCapacity = 1024;

// The list shown again after the play list ends focuses the file that
// played last.
void FocusPlayed(RMkelvaroGuiNavigation* nav, RMuint32 entry) {
  char path[kPathCapacity];
  if (nav && nav->GetFilePath(entry, path, sizeof path) == RM_OK) nav->FocusListedFile(path);
}

}  // namespace

// ---- the list's arrays ------------------------------------------------------

RMstatus PlaybackPart::ClearIsoPlayList() {
  std::lock_guard<std::recursive_mutex> lock(playListMutex);
  if (playList.entries) RMFree(playList.entries);
  if (playList.order) RMFree(playList.order);
  playList = PlayListState{};
  repeatMode = kRepeatOff;
  return RM_OK;
}

// Room for `rows` entries. Arrays of an earlier list are kept while they are
// large enough; a longer list gets new ones, so no list writes past them.
RMstatus PlaybackPart::ReservePlayList(RMuint32 rows) {
  PlayListState& l = playList;
  if (l.entries && rows <= l.capacity) return RM_OK;
  RMuint32* entries = static_cast<RMuint32*>(RMCalloc(rows, sizeof(RMuint32)));
  if (!entries) return RM_ERROR;
  RMuint32* order = static_cast<RMuint32*>(RMCalloc(rows, sizeof(RMuint32)));
  std::lock_guard<std::recursive_mutex> lock(playListMutex);
  if (l.entries) RMFree(l.entries);
  if (l.order) RMFree(l.order);
  l.entries = entries;
  l.order = order;
  l.capacity = rows;
  if (!order) shuffle = 0;
  return RM_OK;
}

// The play-list index opened for a position: through the shuffle order
// when shuffle is on.
RMuint32 PlaybackPart::PlayListIndex(RMuint32 position) const {
  const PlayListState& l = playList;
  if (shuffle && l.order && position < l.count) return l.order[position];
  return position;
}

RMuint32 PlaybackPart::PlayListCurrentIndex() {
  const PlayListState& l = playList;
  if (!l.entries || l.count == 0) return 0;
  const RMuint32 index = PlayListIndex(l.position);
  return index < l.count ? l.entries[index] : 0;
}

// ---- building the list ------------------------------------------------------

RMstatus PlaybackPart::PlayFiles(const char* name, RMuint32 entry) {
  std::printf("PlayFiles(%s,%d)\n", name ? name : "(null)", int(entry));
  if (!m_pnav) return RM_ERROR;
  typeIsoListData view{};
  if (m_pnav->GetIsoList(&view) != RM_OK || !view.isDataIndex || !view.rowKind) return RM_ERROR;
  const RMuint32 first = view.hasGoUpRow ? 1 : 0;
  if (view.numRows <= first) return RM_ERROR;
  const RMuint32 rows = view.numRows - first;
  if (m_playerMode == KELVARO_MODE_FILES) ClearIsoPlayList();
  if (ReservePlayList(rows) != RM_OK) return RM_ERROR;

  PlayListState& l = playList;
  RMuint32 count = 0, chosen = 0;
  for (RMuint32 r = first; r < view.numRows && count < l.capacity; ++r) {
    if (view.rowKind[r] != view.fileType) continue;
    if (view.isDataIndex[r] == entry) chosen = count;
    l.entries[count++] = view.isDataIndex[r];
  }
  if (count == 0) return RM_ERROR;
  l.count = count;
  l.fileKind = view.fileType;
  l.firstPlay = 1;
  l.photoAdvance = 0;
  l.active = 1;
  if (name) {
    l.position = chosen;
    l.singleFile = repeatMode == kRepeatAll ? 0 : 1;
  } else {
    l.position = 0;
    l.singleFile = 0;
  }
  // Under shuffle the chosen file is moved to the first slot of the order,
  // so that is where the list starts.
  if (ShufflePlayList(l.position, name != nullptr) == RM_OK && shuffle && name) l.position = 0;
  return PlayNextFile(0);
}

RMstatus PlaybackPart::ShufflePlayList(RMuint32 first, RMuint8 putFirst) {
  PlayListState& l = playList;
  if (!l.order) return RM_ERROR;
  for (RMuint32 i = 0; i < l.count; ++i) l.order[i] = i;
  for (RMuint32 i = 0; i < l.count; ++i) {
    const RMuint32 j = GetRandomValue(RMint32(l.count));
    if (j >= l.count) continue;  // the 16-bit cut of a list over 65536 entries
    const RMuint32 kept = l.order[i];
    l.order[i] = l.order[j];
    l.order[j] = kept;
  }
  if (putFirst) {
    for (RMuint32 k = 0; k < l.count; ++k) {
      if (l.order[k] != first) continue;
      l.order[k] = l.order[0];
      l.order[0] = first;
      break;
    }
  }
  return RM_OK;
}

// n x rand() / 2^31 in double precision, cut to its low 16 bits.
RMuint32 PlaybackPart::GetRandomValue(RMint32 range) {
  if (range <= 0) return 0;
  const double scaled = double(range) * double(std::rand()) / 2147483648.0;
  return RMuint32(scaled) & 0xFFFFu;
}

void PlaybackPart::InitRandomNumberGeneration() {
  timeval now{};
  gettimeofday(&now, nullptr);
  std::srand(unsigned(now.tv_sec));
}

// ---- stepping ---------------------------------------------------------------

// Where the next (or previous) step goes: a position, or the end of the
// list. After a failed open TRACK does not replay the same file.
PlaybackPart::PlayStep PlaybackPart::ChooseStep(bool back, RMuint8 manual, bool afterFailure) {
  PlayListState& l = playList;
  if (!back && l.firstPlay) {
    l.firstPlay = 0;
    menuPictureBusy = 0;
    if (l.fileKind != GUI_FILE_AUDIO && m_pnav) m_pnav->ShowOsd(0);
    return {true, l.position};
  }
  if (repeatMode == kRepeatTrack && !afterFailure) return {true, l.position};
  const bool atEnd = back ? l.position == 0 : l.position + 1 >= l.count;
  if (atEnd) {
    if (repeatMode == kRepeatAll) return {true, back ? l.count - 1 : 0};
    return {false, 0};
  }
  if (l.singleFile && !manual) return {false, 0};
  return {true, back ? l.position - 1 : l.position + 1};
}

RMstatus PlaybackPart::PlayNextFile(RMuint8 manual) { return StepPlayListFiles(false, manual); }

RMstatus PlaybackPart::PlayPreviousFile(RMuint8 manual) { return StepPlayListFiles(true, manual); }

// One step, and on through the list while opens fail: a file that does not
// open is passed over; when every file of the list failed in turn the list
// stops, so keys work again.
RMstatus PlaybackPart::StepPlayListFiles(bool back, RMuint8 manual) {
  PlayListState& l = playList;
  RMuint32 failures = 0;
  bool afterFailure = false;
  for (;;) {
    if (!back && m_mainSelectType != kSelectMusic) undisplay_bg();
    std::printf(back ? "PlayPreviousFile(repeat=%d) \n" : "PlayNextFile(repeat=%d) \n", int(repeatMode));
    if (m_mainSelectType == kSelectMusic && m_pnav) ShowPopup(m_pnav->FixedPopup(FIXED_MEDIA_INFO_POPUP), 0);
    if (l.count == 0 || !l.entries) return RM_ERROR;
    const PlayStep step = ChooseStep(back, manual, afterFailure);
    if (!step.play) {
      FocusPlayed(m_pnav, PlayListCurrentIndex());
      return StopFiles(0);
    }
    const OpenOutcome outcome = OpenPosition(step.position);
    if (outcome.status == RM_OK || !outcome.openFailed) return outcome.status;
    if (!l.active) return outcome.status;
    if (++failures >= l.count) {
      std::printf("PlayNextFile() no file of the list opens\n");
      StopFiles(0);
      return outcome.status;
    }
    manual = 0;
    afterFailure = true;
  }
}

// Opens the list's item at `position`.
PlaybackPart::OpenOutcome PlaybackPart::OpenPosition(RMuint32 position) {
  PlayListState& l = playList;
  l.position = position;
  HandleEvent("OnLoadingFile");
  if (!l.active) return {RM_OK, false};
  const RMuint32 index = PlayListIndex(position);
  if (index >= l.count) return {RM_ERROR, false};
  char path[kPathCapacity];
  if (!m_pnav || m_pnav->GetFilePath(l.entries[index], path, sizeof path) != RM_OK) return {RM_ERROR, false};
  m_pnav->kq_UpdateSelectItem(index, l.entries[index]);
  l.stepBack = 0;
  OpenOutcome outcome{RM_ERROR, false};
  if (l.fileKind == GUI_FILE_PICTURE)
    outcome = {PlayPicture(path), false};
  else
    outcome = OpenAVFile(path);
  if (outcome.status == RM_OK) m_pnav->UpdateCurrentPlayListItem(RMuint16(l.entries[index]));
  return outcome;
}

RMstatus PlaybackPart::PlaySelectedFile(RMuint32 entry) {
  PlayListState& l = playList;
  if (l.count == 0 || !l.entries) return RM_ERROR;
  RMuint32 index = 0;
  while (index < l.count && l.entries[index] != entry) ++index;
  if (index >= l.count) return RM_ERROR;
  l.position = index;
  HandleEvent("OnLoadingFile");
  if (!l.active) return RM_OK;
  char path[kPathCapacity];
  if (!m_pnav || m_pnav->GetFilePath(entry, path, sizeof path) != RM_OK) return RM_ERROR;
  l.stepBack = 0;
  if (l.fileKind == GUI_FILE_PICTURE) return PlayPicture(path);
  if (repeatMode == kRepeatTrack) HandleRepeat(0);
  StopAVFile();
  return PlayAVFile(path);
}

// ---- stopping ---------------------------------------------------------------

RMstatus PlaybackPart::StopAVFile() {
  if (!m_context->player) return RM_ERROR;
  return m_context->player->Close();
}

RMstatus PlaybackPart::StopFiles(RMuint8 keepScreen) {
  playList.active = 0;
  mediaSequence.active = 0;
  const bool discMenu = m_pnav && m_pnav->m_wmvhdMode;
  if (discMenu && (!keepScreen || mediaSequence.repeat == kMediaRepeatTitle)) {
    StopAVFile();
    playerState = MEDIA_PLAYER_CLOSE;
    if (keepScreen) ReInitialize(reinterpret_cast<RMuint8*>(const_cast<char*>("gui/kelvaro.xml")));
    return RM_OK;
  }
  HandleRepeat(0);
  if (discMenu) {
    StopAVFile();
    playerState = MEDIA_PLAYER_CLOSE;
    if (keepScreen) ReInitialize(reinterpret_cast<RMuint8*>(const_cast<char*>("gui/kelvaro.xml")));
    return RM_OK;
  }
  if (playList.fileKind == GUI_FILE_PICTURE) {
    KillTimer(TIMER_SLIDESHOW, 0);
    KillTimer(TIMER_POPUP_NEXT, 0);
  }
  StopAVFile();
  if (keepScreen) return RM_OK;
  RestoreOsd(0);
  return RM_OK;
}

// ---- texts ------------------------------------------------------------------

void PlaybackPart::updateRepeatStr() {
  const char* text = "OFF";
  RMmediaPlayerIface* player = m_context->player;
  if (m_playerMode == KELVARO_MODE_DISC && m_discType != DISC_TYPE_ISO9660 && player) {
    struct Ask {
      RMbool (RMmediaPlayerIface::*asks)();
      const char* text;
    };
    static const Ask kAsks[] = {
        {&RMmediaPlayerIface::IsRepeatDisc, "DISC"},  {&RMmediaPlayerIface::IsRepeatTitle, "TITLE"},
        {&RMmediaPlayerIface::IsRepeatChapter, "CHAPTER"}, {&RMmediaPlayerIface::IsRepeatA, "A-"},
        {&RMmediaPlayerIface::IsRepeatAB, "A-B"},     {&RMmediaPlayerIface::IsRepeatTrack, "TRACK"},
        {&RMmediaPlayerIface::IsRepeatRandom, "RANDOM"},
    };
    for (const Ask& a : kAsks) {
      if ((player->*a.asks)()) {
        text = a.text;
        break;
      }
    }
  } else if (repeatMode == kRepeatTrack) {
    text = "TRACK";
  } else if (repeatMode == kRepeatAll) {
    text = "ALL";
  }
  std::snprintf(repeatText, sizeof repeatText, "%s", text);
}

RMstatus PlaybackPart::GetFileNameFromPath(RMuint32 position, char* out, std::size_t capacity) {
  if (!out || capacity == 0 || !m_pnav) return RM_ERROR;
  out[0] = '\0';
  if (m_playerMode == KELVARO_MODE_FILES) {
    if (m_pnav->GetFileName(position, out, capacity) != RM_OK) out[0] = '\0';
    return out[0] ? RM_OK : RM_ERROR;
  }
  char path[kPathCapacity];
  if (m_pnav->GetFilePath(position, path, sizeof path) != RM_OK) return RM_ERROR;
  const char* slash = std::strrchr(path, '/');
  const char* name = slash ? slash + 1 : path;
  if (std::strlen(name) >= capacity) return RM_ERROR;
  std::snprintf(out, capacity, "%s", name);
  return out[0] ? RM_OK : RM_ERROR;
}

// The picture model's threads read the list under its mutex.
RMuint32 PlaybackPart::PictureListCount() {
  std::lock_guard<std::recursive_mutex> lock(playListMutex);
  return playList.entries ? playList.count : 0;
}

RMstatus PlaybackPart::PictureListEntry(RMuint32 position, RMuint32* entry) {
  std::lock_guard<std::recursive_mutex> lock(playListMutex);
  if (!entry || !playList.entries || position >= playList.count || position >= playList.capacity) return RM_ERROR;
  *entry = playList.entries[position];
  return RM_OK;
}

RMuint32 PlaybackPart::PictureListPosition() { return playList.position; }

void PlaybackPart::SetPictureListPosition(RMuint32 position) { playList.position = position; }
