/*
 * Plays and reads a video-on-demand stream through the RMVOD functions, with one session handle as
 * the shared state. Open walks a range of data ports; for each it gets a handle, and OpenSession
 * sets that session up and starts it. Read, the playback controls and GetPosition then work on the
 * held handle and report an error without one. CloseSession stops and closes the session and
 * clears the handle; Open uses it for a session still held, and OpenSession for one that failed to
 * start.
 */
#include "streamsource/stream_source.h"

#include <cstdint>

#include "stream_log.h"

namespace REDEV {

namespace {

constexpr long kFirstDataPort = 53500;
constexpr int kDataPorts = 15;
constexpr RMuint32 kOpenMode = 0;
constexpr RMuint32 kOpenTransport = 3;
constexpr RMuint32 kVodTimeoutMicros = 1000000;
constexpr RMint32 kPlaySpeed = 1;
// Consecutive calls answering success with nothing before Read gives up.
constexpr int kMaxEmptyReads = 10;
// The byte count is a signed 32-bit value.
constexpr unsigned long kMaxReadSize = INT32_MAX;

// Callers may pass a null result when they do not want the outcome.
void SetResult(IDataSource::EDSResult* result, IDataSource::EDSResult value) {
  if (result) *result = value;
}

}  // namespace

CStreamSource::~CStreamSource() {}

void* CStreamSource::GetFormatSpecificCPInterface() { return nullptr; }

RMuint32 CStreamSource::GetChannelParams(SChannelParams*) { return 0; }

void* CStreamSource::Open(char* url, EDSResult* result) {
  if (m_session) {
    // A new session replaces the held one, which must not be left open.
    EDSResult held = DSRES_SOURCE_ERROR;
    CloseSession(&held);
  }
  m_session = 0;
  SetResult(result, DSRES_OPENING);
  CSTREAM_LOG("\t\t\tVODOPEN");
  streamsource::PrintPlain("CSTREAM open \n");
  for (int tries = 1; tries <= kDataPorts; ++tries) {
    // The first try uses port 53500 and the fifteenth 53514.
    long port = kFirstDataPort + tries - 1;
    m_session = RMVODOpen(url, kOpenMode, static_cast<RMuint32>(port), kOpenTransport, kVodTimeoutMicros);
    // No handle ends the search at once. Only a session that opens but fails in setup or play
    // moves on to the next port.
    if (!m_session) {
      CSTREAM_LOG("error in RMVODOpen");
      return nullptr;
    }
    streamsource::PrintPlain("Mero 0 OpenSession\n");
    CSTREAM_LOG("Mero  1 OpenSession");
    RMVODHandle opened = OpenSession(url, result);
    if (opened) SetResult(result, DSRES_OK);
    // On failure OpenSession has already closed the session, so this stores 0 and the next try
    // starts without a handle.
    m_session = opened;
    if (opened) {
      CSTREAM_LOG("Found a free data port:%ld after %d tries\n", port, tries);
      return opened;
    }
  }
  return nullptr;
}

// Works on the handle Open has just stored and ignores the url. A failed step closes the session
// through CloseSession, so the caller must not use the old handle after an answer of 0.
RMVODHandle CStreamSource::OpenSession(char*, EDSResult* result) {
  if (!m_session) {
    SetResult(result, DSRES_SOURCE_ERROR);
    return 0;
  }
  CSTREAM_LOG("\t\t\tVODSETUP");
  if (RMVODSetup(m_session) != RM_OK) {
    CSTREAM_LOG("error in setup");
    CloseSession(result);
    return 0;
  }
  CSTREAM_LOG("\t\t\tVODPLAY");
  if (RMVODPlay(m_session, kPlaySpeed) != RM_OK) {
    CSTREAM_LOG("error in play");
    CloseSession(result);
    return 0;
  }
  CSTREAM_LOG("\t\t\tVODPLAY");
  return m_session;
}

void CStreamSource::CloseSession(EDSResult* result) {
  SetResult(result, DSRES_SOURCE_ERROR);
  // The outcome of Stop does not matter here: a session that cannot be stopped is still closed,
  // and the result is overwritten below.
  Stop(result);
  if (!m_session) {
    SetResult(result, DSRES_SOURCE_ERROR);
    return;
  }
  RMstatus closed = RMVODClose(m_session);
  // The handle is gone whatever the answer: it is never handed out again.
  m_session = 0;
  if (closed == RM_OK) {
    SetResult(result, DSRES_OK);
  } else {
    CSTREAM_LOG("error in closeSession");
    SetResult(result, DSRES_SOURCE_ERROR);
  }
}

RMint32 CStreamSource::Read(void*, unsigned long size, unsigned char* buffer, EDSResult* result) {
  CSTREAM_LOG("reading from RTSP DATA SOCKET ... size:%ld\n", static_cast<long>(size));
  if (!m_session) {
    SetResult(result, DSRES_SOURCE_ERROR);
    CSTREAM_LOG("DSRES_SOURCE_ERROR");
    return -1;
  }
  // The count is returned as a signed 32-bit value, so a larger request is cut to keep it from
  // turning negative.
  if (size > kMaxReadSize) size = kMaxReadSize;
  unsigned long total = 0;
  unsigned long room = size;
  // Stands when size is 0: the loop does not run, and the call ends in the error branch with -1.
  RMstatus last = RM_ERROR;
  RMuint32 delivered = 0;
  int emptyReads = 0;
  while (total < size) {
    last = RMVODReadData(m_session, buffer + total, static_cast<RMuint32>(room), &delivered,
                         kVodTimeoutMicros);
    if (last == RM_ERRORENDOFSTREAM) {
      CSTREAM_LOG("reading from RTSP DATA SOCKET  EOS detected");
      return 0;
    }
    total += delivered;
    // Checked before the subtraction, because room is unsigned and would wrap to a huge value.
    if (delivered > room) {
      CSTREAM_LOG("ERROR reading from RTSP DATA SOCKET");
      return -1;
    }
    room -= delivered;
    // Stops when the remaining room is smaller than the last delivery. With a size of 10000 and
    // deliveries of 4096, room goes to 5904 and then 1808, and the read ends with 8192 bytes. A
    // full buffer ends here too, as room is then 0.
    if (room < delivered) {
      CSTREAM_LOG("********* , CSTREAMSource  got %lu bytes\n", total);
      break;
    }
    // Only a successful call keeps the loop going; the status decides below.
    if (last != RM_OK) break;
    // A delivery resets the count, so only ten empty successes in a row end the loop. With bytes
    // already read they are returned as a success; with none the status becomes a time-out and the
    // caller gets -1.
    emptyReads = delivered == 0 ? emptyReads + 1 : 0;
    if (emptyReads == kMaxEmptyReads) {
      if (total == 0) last = RM_TIMEOUT;
      break;
    }
  }
  CSTREAM_LOG("readCount %llu bytes \n", static_cast<unsigned long long>(total));
  SetResult(result, DSRES_OK);
  if (last == RM_OK) {
    CSTREAM_LOG("RMSUCCEEDED");
    return static_cast<RMint32>(total);
  }
  if (last == RM_ERRORENDOFFILE) {
    // Bytes that came with the end of the file are still the caller's.
    CSTREAM_LOG("RM_ERRORENDOFFILE");
    return static_cast<RMint32>(total);
  }
  SetResult(result, DSRES_SOURCE_ERROR);
  CSTREAM_LOG("DSRES_SOURCE_ERROR");
  return -1;
}

// Seeking is not supported: each call reports an error and leaves the session as it is.
RMint64 CStreamSource::Seek(void*, long long, bool, EDSResult* result) {
  SetResult(result, DSRES_SOURCE_ERROR);
  return -1;
}

void CStreamSource::Flush(void*, bool) {}

// The context is ignored; the held session is the one closed. A second call finds no handle and
// does nothing.
void CStreamSource::Close(void*) {
  if (!m_session) return;
  EDSResult closed = DSRES_SOURCE_ERROR;
  CloseSession(&closed);
  if (closed != DSRES_OK) CSTREAM_LOG("Error in CloseSession");
}

// The error is stored first, so the early returns need not set it; Pause, Resume, Stop and
// GetPosition follow the same pattern.
void CStreamSource::Play(int speed, EDSResult* result) {
  SetResult(result, DSRES_SOURCE_ERROR);
  if (!m_session) return;
  if (RMVODPlay(m_session, speed) != RM_OK) {
    CSTREAM_LOG("error in play");
    return;
  }
  CSTREAM_LOG("success in play");
  SetResult(result, DSRES_OK);
}

void CStreamSource::Pause(EDSResult* result) {
  SetResult(result, DSRES_SOURCE_ERROR);
  if (!m_session) return;
  if (RMVODPause(m_session) != RM_OK) {
    CSTREAM_LOG("error in pause");
    return;
  }
  CSTREAM_LOG("success in pause");
  SetResult(result, DSRES_OK);
}

void CStreamSource::Resume(int speed, EDSResult* result) {
  SetResult(result, DSRES_SOURCE_ERROR);
  if (!m_session) return;
  if (RMVODResume(m_session, speed) != RM_OK) {
    CSTREAM_LOG("error in resume");
    return;
  }
  CSTREAM_LOG("success in resume");
  SetResult(result, DSRES_OK);
}

void CStreamSource::Stop(EDSResult* result) {
  SetResult(result, DSRES_SOURCE_ERROR);
  if (!m_session) return;
  if (RMVODStop(m_session) != RM_OK) {
    CSTREAM_LOG("error in stop");
    return;
  }
  CSTREAM_LOG("success in stop");
  SetResult(result, DSRES_OK);
}

void CStreamSource::GetPosition(long long* position, EDSResult* result) {
  SetResult(result, DSRES_SOURCE_ERROR);
  if (!m_session) return;
  RMint64 at = 0;
  if (RMVODGetPosition(m_session, &at) != RM_OK) {
    CSTREAM_LOG("error in GetPosition");
    return;
  }
  CSTREAM_LOG("success in GetPosition");
  SetResult(result, DSRES_OK);
  // Written only on success, so after an error the caller's value is unchanged. A null position is
  // allowed.
  if (position) *position = at;
}

}  // namespace REDEV
