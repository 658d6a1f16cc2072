// Chapters of the WMV-HD disc GUI's media: their stream positions, the
// chapter being played, chapter stepping, the chapter and title repeat and
// the time search popup.
#include <cctype>
#include <cstdio>
#include <cstring>

#include "controller/command_helpers.h"
#include "controller/front_panel_symbols.h"
#include "controller/playback_part.h"
#include "controller/messages.h"
#include "gui/gui_navigation.h"

namespace {

// The time search popup's strings: the time, the chapter number.
constexpr RMuint16 kSearchStrings = 5, kSearchTime = 0, kSearchChapter = 2;

bool InChapterBand(RMuint32 id) { return GuiIdBand(id) == GUI_ID_CHAPTER; }

}  // namespace

// Stores the seek time of each chapter, which CheckWMVHDChapterRepeat later compares with the play
// time. Media with one chapter or none gives RM_ERROR with nothing stored, a result
// InitPlayingMedia ignores. A chapter whose lookup or query fails is skipped, and the loop goes on
// with the next.
RMstatus PlaybackPart::SetChapterBoundaries(RMuint32 mediaId) {
  if (!m_pnav) return RM_ERROR;
  const RMuint32 count = m_pnav->GetMediaChapterCount(mediaId);
  if (count <= 1) return RM_ERROR;
  RMmediaPlayerIface* player = m_context->player;
  for (RMuint32 n = 1; n <= count; ++n) {
    RMuint32 id = 0, start = 0;
    if (m_pnav->GetChapterId(mediaId, RMuint8(n), &id) != RM_OK ||
        m_pnav->GetChapterStartTime(mediaId, id, &start) != RM_OK)
      continue;
    // The query works both ways: it goes in holding the chapter's start time, and its first
    // element is read back as the seek time.
    RMuint32 query[2] = {start, 0};
    if (!player || player->GetInfo(KELVARO_MESSAGE_SEEK_POSITION, query) != RM_OK) continue;
    m_pnav->SetChapterSeekTime(mediaId, id, query[0]);
  }
  return RM_OK;
}

// The tracked chapter changes only when the lookup succeeds; otherwise mediaSequence.chapter keeps
// its former value.
RMstatus PlaybackPart::UpdateChapterLocation(RMuint32 mediaId, RMuint32 seconds) {
  if (!m_pnav) return RM_ERROR;
  RMuint32 id = 0;
  const RMstatus found = m_pnav->GetChapterByTime(mediaId, seconds, &id);
  if (found == RM_OK) mediaSequence.chapter = id;
  return found;
}

RMstatus PlaybackPart::SeekChapterStart(RMuint32 mediaId, RMuint32 chapterId) {
  RMuint32 start = 0;
  const RMstatus found = m_pnav ? m_pnav->GetChapterStartTime(mediaId, chapterId, &start) : RM_ERROR;
  return found == RM_OK ? Seek(start) : found;
}

// Chooses where the media starts: a chapter already selected in mediaSequence wins over a resume
// time kept for this media, and with neither the start stays 0 and no seek is made. The audio
// stream and the current chapter are recorded even if the seek fails; the seek's status is what
// the caller gets.
RMstatus PlaybackPart::InitPlayingMedia(RMuint32 mediaId) {
  if (!m_pnav) return RM_ERROR;
  guiMediaType media{};
  if (m_pnav->GetMedia(mediaId, &media) != RM_OK) return RM_ERROR;
  SetChapterBoundaries(mediaId);
  RMuint32 start = 0;
  if (InChapterBand(mediaSequence.chapter) && media.nbChapters > 0) {
    const RMstatus found = m_pnav->GetChapterStartTime(mediaId, mediaSequence.chapter, &start);
    if (found != RM_OK) return found;
  } else if (menuResumeMedia == mediaId) {
    start = menuResumeTime;
    // The resume point is used up here, so it is not applied a second time when the same media is
    // opened again.
    menuResumeMedia = menuResumeTime = 0;
  }
  RMmediaPlayerIface* player = m_context->player;
  RMuint32 total = 0;
  if (player && player->GetInfo(KELVARO_MESSAGE_TOTAL_TIME, &total) == RM_OK && total != 0)
    m_pnav->SetMediaDuration(mediaId, total);
  RMstatus result = RM_OK;
  if (start != 0) result = Seek(start);
  RMuint8 stream = 1;
  // Without a player, or when it cannot tell, stream 1 is recorded.
  if (!player || player->GetCurrentAudioStream(&stream) != RM_OK) stream = 1;
  m_pnav->SetMediaAudioStream(mediaId, stream);
  UpdateChapterLocation(mediaId, start);
  return result;
}

// Steps from the chapter at the present play time, not from the one last recorded. The order
// matters: the player updates its information, the chapter is looked up from the play time, and
// only then is its neighbour taken. Without the lookup, a step made after playback had crossed
// into a new chapter would start from the old one.
RMstatus PlaybackPart::PlayMediaChapterFromList(RMuint32 mediaId, RMuint8 forward) {
  if (!mediaSequence.active || !m_pnav) return RM_ERROR;
  if (m_context->player) m_context->player->UpdateMediaInfo();
  UpdateChapterLocation(mediaId, fileInfo.playTime);
  RMuint32 next = 0;
  const RMstatus found = forward ? m_pnav->GetNextChapterId(mediaId, mediaSequence.chapter, &next)
                                 : m_pnav->GetPreviousChapterId(mediaId, mediaSequence.chapter, &next);
  if (found != RM_OK) return found;
  return SeekChapterStart(mediaId, next);
}

void PlaybackPart::SetMediaRepeatText(const char* text) {
  std::snprintf(mediaRepeatText, sizeof mediaRepeatText, "%s", text);
}

// Steps the repeat through off, chapter, title and off again. A toggle of 0 switches it off from
// either mode, which is how the two check methods below end a repeat they cannot carry out. The
// completed path returns RM_KEY_NOT_HANDLED, so a caller must not take that value for a failure.
RMstatus PlaybackPart::HandleWMVHDRepeat(RMuint8 toggle) {
  if (!m_pnav || !m_pnav->m_wmvhdMode) return RM_ERROR;
  RMuint32& repeat = mediaSequence.repeat;
  if (repeat == 0 && toggle == 0) return RM_ERROR;
  const RMuint32 media = mediaSequence.current;
  if (!m_pnav->CanSkipMedia(media) && !m_pnav->IsPictureMedia(media)) {
    repeat = 0;
    GenericMessage(kMessageNotNow);
    return RM_ERROR;
  }
  // The message appears only if a repeat was on and the sequence is active; the mode is cleared
  // either way.
  const auto switchOff = [&] {
    if (repeat != 0 && mediaSequence.active) {
      SetMediaRepeatText("OFF");
      GenericMessage(kMessageRepeatOff);
    }
    repeat = 0;
  };
  const auto show = [&](const char* event, const char* text) {
    SetMediaRepeatText(text);
    m_pnav->DisplayEvent(event, 1, 1, 1, text, 10, 8, 180, 40, 0, 20);
  };
  if (toggle == 0 || repeat == kMediaRepeatTitle) {
    switchOff();
  } else if (repeat == 0) {
    // Chapter repeat holds on to whatever chapter mediaSequence names, so that is brought up to
    // the play time before the mode starts.
    UpdateChapterLocation(media, fileInfo.playTime);
    repeat = kMediaRepeatChapter;
    show("OnRepeatChapter", "CHAPTER");
  } else {
    repeat = kMediaRepeatTitle;
    show("OnRepeatTitle", "TITLE");
  }
  FrontPanelSymbol(kSymbolRepeat, repeat != 0 ? 1 : 0);
  FrontPanelSymbol(kSymbolTitle, repeat == kMediaRepeatTitle ? 1 : 0);
  return RM_KEY_NOT_HANDLED;
}

// RM_PENDING tells the caller that a seek back was made; RM_ERROR means that none succeeded. If
// the seek itself fails, the repeat is switched off as well.
RMstatus PlaybackPart::CheckWMVHDRepeat() {
  if (!mediaSequence.active || mediaSequence.repeat == 0 || !m_pnav) return RM_ERROR;
  const RMuint32 media = mediaSequence.current;
  RMuint32 chapter = 0;
  if (mediaSequence.repeat == kMediaRepeatTitle) {
    chapter = m_pnav->GetMediasFirstChapterId(media);
  } else {
    // Chapter repeat acts here only at the media's end: its last chapter.
    if (mediaSequence.chapter != m_pnav->GetMediasLastChapterId(media)) return RM_ERROR;
    chapter = mediaSequence.chapter;
  }
  if (SeekChapterStart(media, chapter) == RM_OK) return RM_PENDING;
  HandleWMVHDRepeat(0);
  return RM_ERROR;
}

RMstatus PlaybackPart::CheckWMVHDChapterRepeat() {
  if (!mediaSequence.active || mediaSequence.repeat == 0 || !m_pnav) return RM_OK;
  const RMuint32 media = mediaSequence.current;
  // The last chapter has no following one to mark its end; CheckWMVHDRepeat handles it.
  if (mediaSequence.chapter == m_pnav->GetMediasLastChapterId(media)) return RM_OK;
  RMuint32 next = 0, nextStart = 0;
  if (m_pnav->GetNextChapterId(media, mediaSequence.chapter, &next) != RM_OK ||
      m_pnav->GetChapterSeekTime(media, next, &nextStart) != RM_OK) {
    // With no seek time for the next chapter there is no boundary to test, so the repeat is given
    // up.
    HandleWMVHDRepeat(0);
    return RM_OK;
  }
  // The next chapter's seek time marks the end of this one: if it is 600, a play time of 600 or
  // more seeks back. This needs mediaSequence.chapter to name the repeated chapter still; moving
  // it on first would move the boundary too.
  if (fileInfo.playTime >= nextStart) SeekChapterStart(media, mediaSequence.chapter);
  return RM_OK;
}

// Acts on what was entered in the popup on screen and closes it. A time other than zero wins; the
// chapter number is read only when the time is zero. A popup with fewer than five strings is just
// closed, with RM_OK.
RMstatus PlaybackPart::WMVHDSearch() {
  if (!m_pnav || !m_pnav->m_wmvhdMode) return RM_ERROR;
  const RMuint32 popupId = m_pnav->m_currentObject;
  if (GuiIdBand(popupId) != GUI_ID_POPUP) return RM_ERROR;
  guiPopupType popup{};
  if (m_pnav->GetPopup(popupId, &popup) != RM_OK) return RM_ERROR;
  ShowPopup(popupId, 0);
  if (popup.nbStrings < kSearchStrings) return RM_OK;
  const guiStringType* timeString = popup.strings[kSearchTime];
  const guiStringType* chapterString = popup.strings[kSearchChapter];
  RMuint32 seconds = 0;
  ConvertToSeconds(&seconds, timeString ? timeString->part.text : nullptr);
  RMstatus result = RM_ERROR;
  if (seconds != 0) {
    result = Seek(seconds);
  } else if (chapterString && chapterString->part.text) {
    // Three decimal digits, each checked: anything else is no chapter.
    const char* digits = chapterString->part.text;
    bool valid = true;
    RMuint32 number = 0;
    // Stops at the first character that is not a digit, so a shorter text is not read past its
    // end. For "012" the number runs 0, 1, 12.
    for (int i = 0; i < 3 && valid; ++i) {
      valid = std::isdigit(static_cast<unsigned char>(digits[i])) != 0;
      number = number * 10 + RMuint32(digits[i] - '0');
    }
    RMuint32 chapter = 0;
    const RMuint32 media = mediaSequence.current;
    if (valid && m_pnav->GetChapterId(media, RMuint8(number % 256), &chapter) == RM_OK)
      result = SeekChapterStart(media, chapter);
  }
  if (result != RM_OK) GenericMessage(kMessageNotNow);
  return result;
}
