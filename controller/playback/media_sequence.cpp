// The GUI description's media (menu videos and pictures of a disc menu)
// played as a sequence: each media's "whenDone" link names the next media or
// the page shown at the end. Runs on the main thread, in a command, a key,
// the CLOSE step or the media timer.
#include <cstdint>

#include "controller/playback_part.h"
#include "gui/gui_navigation.h"

namespace {

// Ids below this are pages.
constexpr RMuint32 kPageIdLimit = 50;
// Media timer ticks per second of a picture's duration.
constexpr RMuint64 kTicksPerSecond = 10;

// The number of media records the GUI has.
RMuint32 MediaRecordCount(RMkelvaroGuiNavigation* nav) {
  guiMediaType* table[GUI_MAX_MEDIA] = {};
  RMuint16 count = 0;
  nav->GetMediaFiles(table, &count);
  return count < GUI_MAX_MEDIA ? count : RMuint32(GUI_MAX_MEDIA);
}

}  // namespace

// The chain of media from `mediaId` along the "whenDone" links, at most one
// per media record (so a loop of links ends), then its first media.
RMstatus PlaybackPart::PlayMediaFiles(RMuint32 mediaId, RMuint32 chapterId) {
  if (!m_pnav) return RM_ERROR;
  MediaSequenceState& m = mediaSequence;
  m = MediaSequenceState{};
  const RMuint32 mainPage = m_pnav->FixedPage(FIXED_MAIN_PAGE);
  const RMuint32 limit = MediaRecordCount(m_pnav);
  m.mediaIds[0] = mediaId;
  m.count = 1;
  m.returnPage = mainPage;
  while (m.count < limit && m.count < kMaxSequenceMedia) {
    RMuint32 next = 0;
    if (m_pnav->GetNextObjectFromMedia(m.mediaIds[m.count - 1], &next) != RM_OK) break;
    if (next < kPageIdLimit) {
      if (next != 0) m.returnPage = next;
      break;
    }
    // A link to another kind of object ends the chain too: it would not play.
    if (GuiIdBand(next) != GUI_ID_MEDIA) break;
    m.mediaIds[m.count++] = next;
  }
  m.active = 1;
  m.firstPlay = 1;
  m.position = 0;
  m.chapter = chapterId;
  m.repeat = 0;
  return PlayNextMediaFile(0);
}

// A chapter plays from its video media's sequence.
RMstatus PlaybackPart::PlayMediaChapter(RMuint32 chapterId) {
  if (!m_pnav || GuiIdBand(chapterId) != GUI_ID_CHAPTER) return RM_ERROR;
  RMuint32 media = 0;
  if (m_pnav->GetChaptersMedia(chapterId, &media) != RM_OK) return RM_ERROR;
  RMguiFileType kind = GUI_FILE_ANY;
  if (m_pnav->GetMediaType(media, &kind) != RM_OK || kind != GUI_FILE_VIDEO) return RM_ERROR;
  return PlayMediaFiles(media, chapterId);
}

// A picture is drawn and the media timer shows it for its duration; a video
// or music file opens in the player. A media that does not open moves the
// sequence on.
RMstatus PlaybackPart::PlayMedia(RMuint32 mediaId) {
  const OpenOutcome outcome = OpenMedia(mediaId);
  if (outcome.status == RM_OK || !outcome.openFailed || !mediaSequence.active) return outcome.status;
  return PlayNextMediaFile(0);
}

PlaybackPart::OpenOutcome PlaybackPart::OpenMedia(RMuint32 mediaId) {
  if (!m_pnav || GuiIdBand(mediaId) != GUI_ID_MEDIA) return {RM_ERROR, false};
  guiMediaType media{};
  if (m_pnav->GetMedia(mediaId, &media) != RM_OK || !media.file) return {RM_ERROR, false};
  // The navigation's file kinds take in every picture extension shown here.
  const RMguiFileType kind = RMkelvaroGuiNavigation::GetFileType(media.file, GUI_FILE_ANY);
  m_pnav->SetMediaType(mediaId, kind);
  mediaSequence.current = mediaId;
  if (kind == GUI_FILE_PICTURE) {
    const RMstatus status = PlayMenu(media.file);
    if (status == RM_OK) {
      // The whole tick count: a long picture is shown for all of its time.
      const RMuint64 ticks = RMuint64(media.duration) * kTicksPerSecond;
      SetTimer(TIMER_MEDIA, ticks > UINT32_MAX ? UINT32_MAX : RMuint32(ticks));
    }
    return {status, false};
  }
  if (mediaId == mediaSequence.mediaIds[0]) p_ShowMediaInfoPopup(MEDIA_PLAYER_PLAY);
  return OpenAVFile(media.file);
}

// The sequence's next step: its first media, the next chapter under repeat
// or a manual step, the next media, or its end. A media that does not open
// is passed over, up to the end of the sequence.
RMstatus PlaybackPart::PlayNextMediaFile(RMuint8 manual) {
  for (;;) {
    const MediaStep step = StepMediaSequence(manual);
    if (!step.open) return step.status;
    const OpenOutcome outcome = OpenMedia(mediaSequence.mediaIds[mediaSequence.position]);
    if (outcome.status == RM_OK || !outcome.openFailed || !mediaSequence.active) return outcome.status;
    manual = 0;
  }
}

// Moves the sequence on; `open` when the media at the new position is to
// be opened, else the step's own result.
PlaybackPart::MediaStep PlaybackPart::StepMediaSequence(RMuint8 manual) {
  MediaSequenceState& m = mediaSequence;
  // A sequence stopped meanwhile (its picture's timer may still run) stays stopped.
  if (!m_pnav || !m.active || m.count == 0 || m.position >= m.count) return {RM_ERROR, false};
  if (m.firstPlay) {
    m.firstPlay = 0;
    menuPictureBusy = 0;
    m_pnav->ShowOsd(0);
    m_pnav->ResetDisplay(0);
    m.position = 0;
    return {RM_OK, true};
  }
  const RMuint32 media = m.mediaIds[m.position];
  if (m.repeat == kMediaRepeatTitle) {
    if (m_pnav->GetMediasLastChapterId(media) == m.chapter)
      return {PlayMediaChapter(m_pnav->GetMediasFirstChapterId(media)), false};
    return {PlayMediaChapterFromList(media, 1), false};
  }
  if (m.repeat == kMediaRepeatChapter || manual) return {PlayMediaChapterFromList(media, 1), false};
  if (m.position + 1 >= m.count) {
    const RMuint32 page = m.returnPage;
    StopFiles(0);
    startUpSequence = 0;
    return {ShowPage(page), false};
  }
  m_pnav->ResetDisplay(0);
  ++m.position;
  return {RM_OK, true};
}

RMstatus PlaybackPart::PlayPreviousMediaFile() {
  const MediaSequenceState& m = mediaSequence;
  if (m.position >= m.count) return RM_ERROR;
  return PlayMediaChapterFromList(m.mediaIds[m.position], 0);
}
