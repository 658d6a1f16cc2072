// Media and chapter queries over the media table (the GUI description's media
// or, in the disc menu, the disc's): the media sequence and the chapter logic
// of the controller read and update the records through these.
#include "gui/gui_navigation.h"

namespace {

// The chapter slots in use, never more than the table holds.
RMuint16 ChapterCount(const guiMediaType* media) {
  // Loops and position checks rely on this cut, since a record's own count may exceed its chapter
  // table.
  return media->nbChapters < GUI_MAX_CHAPTERS ? media->nbChapters : RMuint16(GUI_MAX_CHAPTERS);
}

// The chapter of that id and its position in the media, or null.
guiChapterType* FindChapter(guiMediaType* media, RMuint32 chapterId, RMuint16* index = nullptr) {
  // A null media is accepted, so callers can pass the result of MediaById straight in. On failure
  // *index is left as it was.
  if (!media || GuiIdBand(chapterId) != GUI_ID_CHAPTER) return nullptr;
  for (RMuint16 c = 0; c < ChapterCount(media); ++c) {
    guiChapterType* chapter = media->chapters[c];
    // Empty slots are skipped but still counted, so the position is the slot number. With a
    // duplicate id the first slot wins.
    if (chapter && chapter->id == chapterId) {
      if (index) *index = c;
      return chapter;
    }
  }
  return nullptr;
}

// The chapter at a position, or null outside the media's chapters.
guiChapterType* ChapterAt(guiMediaType* media, RMint32 index) {
  // The index is signed so that callers can pass a position minus one: 0 - 1 arrives as -1 and
  // gives null instead of wrapping to a large number.
  if (!media || index < 0 || index >= RMint32(ChapterCount(media))) return nullptr;
  return media->chapters[index];
}

// What the chapter-id queries answer when there is no such chapter.
constexpr RMuint32 kNoChapter = 1;

// Turns a failed lookup into RM_ERROR and leaves *id untouched then.
RMstatus Answer(const guiChapterType* chapter, RMuint32* id) {
  if (!chapter || !id) return RM_ERROR;
  *id = chapter->id;
  return RM_OK;
}

}  // namespace

guiMediaType* RMkelvaroGuiNavigation::MediaById(RMuint32 mediaId) {
  RMuint16 i = 0;
  // The band is checked because the index is used in m_medias, where the index of another kind of
  // object would pick an unrelated record.
  if (GuiIdBand(mediaId) != GUI_ID_MEDIA || GetObjectIndex(mediaId, &i) != RM_OK) return nullptr;
  // This is the record itself, not a copy: the setters below write through it.
  return m_medias[i];
}

// An unknown media or one without chapters counts as 1, so an answer of 1 does not prove that a
// chapter exists.
RMuint32 RMkelvaroGuiNavigation::GetMediaChapterCount(RMuint32 mediaId) {
  guiMediaType* media = MediaById(mediaId);
  return media && ChapterCount(media) > 0 ? ChapterCount(media) : 1;
}

// Chapter numbers start at 1: n = 1 reads slot 0, while n = 0 becomes -1 and ends in RM_ERROR.
RMstatus RMkelvaroGuiNavigation::GetChapterId(RMuint32 mediaId, RMuint8 n, RMuint32* id) {
  return Answer(ChapterAt(MediaById(mediaId), RMint32(n) - 1), id);
}

RMstatus RMkelvaroGuiNavigation::GetChapter(RMuint32 mediaId, RMuint32 chapterId, RMuint8* number) {
  if (!number) return RM_ERROR;
  RMuint16 index = 0;
  // An unknown chapter still sets the number to 1, so the caller has a usable value beside the
  // error.
  if (!FindChapter(MediaById(mediaId), chapterId, &index)) {
    *number = 1;
    return RM_ERROR;
  }
  *number = RMuint8(index + 1);
  return RM_OK;
}

RMuint32 RMkelvaroGuiNavigation::GetMediasFirstChapterId(RMuint32 mediaId) {
  // Looks at slot 0 alone: if that slot is empty, the answer is kNoChapter even when later slots
  // are filled.
  const guiChapterType* chapter = ChapterAt(MediaById(mediaId), 0);
  return chapter ? chapter->id : kNoChapter;
}

RMuint32 RMkelvaroGuiNavigation::GetMediasLastChapterId(RMuint32 mediaId) {
  guiMediaType* media = MediaById(mediaId);
  // The media is tested first because ChapterCount reads through it. A count of 0 gives position
  // -1 and so no chapter.
  const guiChapterType* chapter = media ? ChapterAt(media, RMint32(ChapterCount(media)) - 1) : nullptr;
  return chapter ? chapter->id : kNoChapter;
}

RMstatus RMkelvaroGuiNavigation::GetChapterStartTime(RMuint32 mediaId, RMuint32 chapterId, RMuint32* seconds) {
  const guiChapterType* chapter = FindChapter(MediaById(mediaId), chapterId);
  if (!chapter || !seconds) return RM_ERROR;
  *seconds = chapter->startTime;
  return RM_OK;
}

RMstatus RMkelvaroGuiNavigation::GetChapterSeekTime(RMuint32 mediaId, RMuint32 chapterId, RMuint32* seconds) {
  const guiChapterType* chapter = FindChapter(MediaById(mediaId), chapterId);
  if (!chapter || !seconds) return RM_ERROR;
  *seconds = chapter->seekTime;
  return RM_OK;
}

RMstatus RMkelvaroGuiNavigation::SetChapterSeekTime(RMuint32 mediaId, RMuint32 chapterId, RMuint32 seconds) {
  guiChapterType* chapter = FindChapter(MediaById(mediaId), chapterId);
  if (!chapter) return RM_ERROR;
  // GetChapterByTime stops at the first later seek time, so the seek times have to stay ascending
  // in slot order.
  chapter->seekTime = seconds;
  return RM_OK;
}

RMstatus RMkelvaroGuiNavigation::GetChapterByTime(RMuint32 mediaId, RMuint32 seconds, RMuint32* id) {
  guiMediaType* media = MediaById(mediaId);
  // The first chapter is the starting answer whatever its seek time, so a time before it still
  // yields that chapter.
  const guiChapterType* reached = ChapterAt(media, 0);
  // With seek times 0, 300 and 700, a time of 450 passes 300, stops at 700 and answers the second
  // chapter; exactly 300 also answers the second. An empty slot ends the walk like the end of the
  // table.
  for (RMint32 c = 1; const guiChapterType* next = ChapterAt(media, c); ++c) {
    if (next->seekTime > seconds) break;
    reached = next;
  }
  return Answer(reached, id);
}

RMstatus RMkelvaroGuiNavigation::GetNextChapterId(RMuint32 mediaId, RMuint32 chapterId, RMuint32* id) {
  guiMediaType* media = MediaById(mediaId);
  RMuint16 index = 0;
  if (!FindChapter(media, chapterId, &index)) return RM_ERROR;
  // After the last chapter the position is out of range, so the result is RM_ERROR and *id keeps
  // its value.
  return Answer(ChapterAt(media, RMint32(index) + 1), id);
}

RMstatus RMkelvaroGuiNavigation::GetPreviousChapterId(RMuint32 mediaId, RMuint32 chapterId, RMuint32* id) {
  guiMediaType* media = MediaById(mediaId);
  RMuint16 index = 0;
  if (!FindChapter(media, chapterId, &index)) return RM_ERROR;
  // From the first chapter this asks for position -1, which is RM_ERROR too.
  return Answer(ChapterAt(media, RMint32(index) - 1), id);
}

RMstatus RMkelvaroGuiNavigation::GetChaptersMedia(RMuint32 chapterId, RMuint32* mediaId) {
  if (!mediaId || GuiIdBand(chapterId) != GUI_ID_CHAPTER) return RM_ERROR;
  // Searches the media in table order, so an id found in two of them belongs to the earlier one.
  for (RMuint16 m = 0; m < m_nbMedias && m < GUI_MAX_MEDIA; ++m) {
    if (m_medias[m] && FindChapter(m_medias[m], chapterId)) {
      *mediaId = m_medias[m]->id;
      return RM_OK;
    }
  }
  return RM_ERROR;
}

char* RMkelvaroGuiNavigation::GetMediaFile(RMuint32 mediaId) {
  guiMediaType* media = MediaById(mediaId);
  // The caller gets the record's own text, not a copy.
  return media ? media->file : nullptr;
}

RMstatus RMkelvaroGuiNavigation::SetMediaType(RMuint32 mediaId, RMguiFileType kind) {
  guiMediaType* media = MediaById(mediaId);
  if (!media) return RM_ERROR;
  media->isPicture = kind == GUI_FILE_PICTURE ? 1 : 0;
  return RM_OK;
}

RMstatus RMkelvaroGuiNavigation::SetMediaDuration(RMuint32 mediaId, RMuint32 seconds) {
  guiMediaType* media = MediaById(mediaId);
  if (!media) return RM_ERROR;
  media->duration = seconds;
  return RM_OK;
}

RMstatus RMkelvaroGuiNavigation::GetMediaAudioStream(RMuint32 mediaId, RMuint8* stream) {
  const guiMediaType* media = MediaById(mediaId);
  if (!media || !stream) return RM_ERROR;
  *stream = RMuint8(media->audioStream);
  return RM_OK;
}

RMstatus RMkelvaroGuiNavigation::SetMediaAudioStream(RMuint32 mediaId, RMuint8 stream) {
  guiMediaType* media = MediaById(mediaId);
  if (!media) return RM_ERROR;
  media->audioStream = stream;
  return RM_OK;
}

RMuint8 RMkelvaroGuiNavigation::CanSkipMedia(RMuint32 mediaId) {
  const guiMediaType* media = MediaById(mediaId);
  // An unknown media answers 0, the same as one that may not be skipped.
  return media ? media->canskip : 0;
}

RMuint8 RMkelvaroGuiNavigation::IsPictureMedia(RMuint32 mediaId) {
  const guiMediaType* media = MediaById(mediaId);
  return media ? media->isPicture : 0;
}
