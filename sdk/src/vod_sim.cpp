// The VOD session functions on the test host: scripted answers, or a real
// UDP data socket (or a file) behind each session.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "common/fd.h"
#include "common/time_scale.h"
#include "sim/sim_vod.h"
#include "sim_internal.h"

// Simulates a VOD session API whose callers open a session, set it up, read from it and close it,
// with these calls logged and traced. One shared state behind a mutex holds the sessions and the
// test's scripts. In scripted mode, answers and data come from queues the test fills; otherwise
// set-up binds a UDP socket, and opens a file for a file URL, and reads take from those. Handles
// are first checked against the kept sessions, so a closed or foreign one is refused and counted.
// Set-up has to come before unscripted reads, as it supplies their descriptors.
struct RMVODSession {
  int id = 0;
  // Cleared by close while the object stays listed, so a late call is logged as closed rather than
  // unknown.
  bool live = true;
  std::string url;
  RMuint32 port = 0;
  kv::UniqueFd socket;
  // Once open, reads come from here and the socket is left unread.
  kv::UniqueFd file;
  std::vector<RMuint8> datagram;  // rest of the last datagram not yet handed out
  std::size_t datagramAt = 0;
  // Sum of the counts that reads reported; unscripted position queries answer with it.
  RMuint64 delivered = 0;
};

namespace {

// Above the largest UDP payload over IPv4 (65507 bytes), so recv does not cut a datagram short.
constexpr std::size_t kMaxDatagram = 65536;
constexpr int kReceiveBuffer = 4 << 20;
// The schemes are arrays, not pointers, so that sizeof minus one gives their length: 6 here, 5 for
// the file scheme.
const char kUdpScheme[] = "udp://";
const char kFileScheme[] = "file:";

// Guarded by `mutex`. The helpers taking a VodSim& expect the caller to hold it; it is not
// recursive, so they must not lock it themselves.
struct VodSim {
  std::mutex mutex;
  bool scripted = false;
  std::map<std::string, std::deque<RMstatus>> scripts;
  std::deque<SimVodRead> reads;
  RMint64 position = 0;
  // Runs on across scripted reads and sessions, so the bytes of successive reads form one
  // continuous pattern until a reset.
  RMuint64 patternAt = 0;
  std::vector<std::unique_ptr<RMVODSession>> sessions;  // kept to recognise stale handles
  RMuint32 badHandles = 0;
  std::string log;
};

VodSim& Sim() {
  static VodSim sim;
  return sim;
}

void Log(VodSim& s, const std::string& line) { s.log += line + "\n"; }

// "#<n>" of a live session; null for a handle the sim cannot use, which is
// logged and counted.
RMVODSession* Lookup(VodSim& s, RMVODHandle h, const char* call, std::string* shown) {
  // Compares addresses only and never dereferences `h`, so any pointer value may be passed in.
  // `shown` must arrive empty, since the fallback text below depends on it.
  for (const auto& p : s.sessions) {
    if (p.get() != h) continue;
    *shown = "#" + std::to_string(p->id);
    if (p->live) return p.get();
    *shown += ":closed";
    break;
  }
  if (shown->empty()) *shown = h ? "unknown" : "null";
  ++s.badHandles;
  Log(s, std::string(call) + "(" + *shown + ")=bad-handle");
  sim_trace(call, "\"handle\":\"%s\",\"status\":%d", shown->c_str(), RM_ERROR);
  return nullptr;
}

// The next scripted answer of `call` (RM_OK once its script ran out).
RMstatus NextScripted(VodSim& s, const char* call) {
  // Indexing creates an empty queue for a call that has no script, which then answers RM_OK.
  std::deque<RMstatus>& q = s.scripts[call];
  if (q.empty()) return RM_OK;
  RMstatus st = q.front();
  q.pop_front();
  return st;
}

// Session calls that only answer a status: scripted answer, or RM_OK.
RMstatus PlainCall(const char* call, RMVODHandle h, const std::string& args) {
  VodSim& s = Sim();
  std::lock_guard<std::mutex> lock(s.mutex);
  std::string shown;
  if (!Lookup(s, h, call, &shown)) return RM_ERROR;
  RMstatus st = s.scripted ? NextScripted(s, call) : RM_OK;
  // An injected failure overrides the scripted answer, but that answer has already been taken from
  // its queue.
  if (sim_should_fail(call, nullptr)) st = RM_ERROR;
  Log(s, std::string(call) + "(" + shown + args + ")=" + std::to_string(st));
  sim_trace(call, "\"handle\":\"%s\",\"status\":%d", shown.c_str(), st);
  return st;
}

bool JoinGroup(int fd, const std::string& url) {
  std::string host = url.substr(sizeof kUdpScheme - 1);
  host = host.substr(0, host.find_first_of(":/"));
  if (!host.empty() && host[0] == '@') host.erase(0, 1);
  in_addr group{};
  if (host.empty() || inet_aton(host.c_str(), &group) == 0 || !IN_MULTICAST(ntohl(group.s_addr))) {
    return true;  // nothing to join: unicast to the data port
  }
  ip_mreq m{};
  m.imr_multiaddr = group;
  m.imr_interface.s_addr = htonl(INADDR_ANY);
  return setsockopt(fd, IPPROTO_IP, IP_ADD_MEMBERSHIP, &m, sizeof m) == 0;
}

// Network set-up: the data socket on the session's port, the group joined,
// the file opened for "file:" URLs.
bool SetupNetwork(RMVODSession& v) {
  // Held locally until every step has worked, so an early return closes the socket and leaves the
  // session without one.
  kv::UniqueFd fd(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  if (!fd) return false;
  // Room for bursts: beyond rmem_max where the process may (root).
  int size = kReceiveBuffer;
  // The forced size needs a privilege; without it the plain option is tried, which the kernel
  // caps. Neither outcome fails the set-up.
  if (setsockopt(fd.Get(), SOL_SOCKET, SO_RCVBUFFORCE, &size, sizeof size) != 0) {
    setsockopt(fd.Get(), SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
  }
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_ANY);
  a.sin_port = htons(static_cast<std::uint16_t>(v.port));
  if (bind(fd.Get(), reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return false;
  if (v.url.rfind(kUdpScheme, 0) == 0 && !JoinGroup(fd.Get(), v.url)) return false;
  // A file session still binds its data port above, so a port already taken fails it too.
  if (v.url.rfind(kFileScheme, 0) == 0) {
    v.file.Reset(open(v.url.c_str() + sizeof kFileScheme - 1, O_RDONLY | O_CLOEXEC));
    if (!v.file) return false;
  }
  v.socket = std::move(fd);
  return true;
}

// Writes at most `room` pattern bytes but reports the scripted count as it stands, so a test can
// have the two differ. With r.bytes 100 and room 60, 60 bytes are written, the pattern advances by
// 60 and the other 40 are dropped.
RMstatus ReadScripted(VodSim& s, RMuint8* data, RMuint32 room, RMuint32* count) {
  if (s.reads.empty()) {
    *count = 0;
    return RM_ERRORENDOFSTREAM;
  }
  SimVodRead r = s.reads.front();
  s.reads.pop_front();
  RMuint32 n = r.bytes < room ? r.bytes : room;
  for (RMuint32 i = 0; i < n; ++i) data[i] = sim_vod_pattern_byte(s.patternAt++);
  *count = r.reported;
  return r.status;
}

// Hands out what fits and keeps the rest: a 1316-byte datagram read with room for 1000 gives 1000
// bytes, then 316 on the next call.
RMuint32 TakeDatagram(RMVODSession& v, RMuint8* data, RMuint32 room) {
  std::size_t left = v.datagram.size() - v.datagramAt;
  std::size_t n = left < room ? left : room;
  std::memcpy(data, v.datagram.data() + v.datagramAt, n);
  v.datagramAt += n;
  return static_cast<RMuint32>(n);
}

// A network read, made without the sim's lock: only this session's thread
// uses its socket.
RMstatus ReadNetwork(RMVODSession& v, RMuint8* data, RMuint32 room, RMuint32 timeoutMicros,
                     RMuint32* count) {
  *count = 0;
  if (v.file) {
    ssize_t n;
    do n = read(v.file.Get(), data, room);
    while (n < 0 && errno == EINTR);
    if (n < 0) return RM_ERROR;
    *count = static_cast<RMuint32>(n);
    // Zero bytes mean the end of the file only if some were asked for; a read with no room answers
    // RM_OK.
    return n == 0 && room > 0 ? RM_ERRORENDOFFILE : RM_OK;
  }
  // Leftover bytes go out before any wait, and are not joined with the next datagram.
  if (v.datagramAt < v.datagram.size()) {
    *count = TakeDatagram(v, data, room);
    return RM_OK;
  }
  pollfd p{v.socket.Get(), POLLIN, 0};
  // Rounds up to whole milliseconds, so a short wait does not become a poll that returns at once:
  // 1500 scaled microseconds give 2499 / 1000 = 2 ms. An interrupted poll starts again with the
  // full wait.
  std::uint64_t waitMs = (kv::ScaledMicros(timeoutMicros) + 999) / 1000;
  int ready;
  do ready = poll(&p, 1, static_cast<int>(waitMs));
  while (ready < 0 && errno == EINTR);
  if (ready < 0) return RM_ERROR;
  if (ready == 0) return RM_OK;  // nothing within the time-out
  v.datagram.resize(kMaxDatagram);
  ssize_t n;
  do n = recv(v.socket.Get(), v.datagram.data(), v.datagram.size(), 0);
  while (n < 0 && errno == EINTR);
  if (n < 0) return RM_ERROR;
  v.datagram.resize(static_cast<std::size_t>(n));
  v.datagramAt = 0;
  // An empty datagram is taken as the end of the stream.
  if (n == 0) return RM_ERRORENDOFSTREAM;
  *count = TakeDatagram(v, data, room);
  return RM_OK;
}

}  // namespace

extern "C" {

RMVODHandle RMVODOpen(const char* url, RMuint32 mode, RMuint32 dataPort, RMuint32 transport,
                      RMuint32 timeoutMicros) {
  VodSim& s = Sim();
  std::lock_guard<std::mutex> lock(s.mutex);
  std::string u = url ? url : "";
  // Scripted opens depend on the script alone and accept a null URL; unscripted ones fail only on
  // null or an injected failure. The network is not touched until set-up.
  bool ok = s.scripted ? NextScripted(s, "RMVODOpen") == RM_OK : url != nullptr;
  if (sim_should_fail("RMVODOpen", nullptr)) ok = false;
  std::string args = u + "," + std::to_string(mode) + "," + std::to_string(dataPort) + "," +
                     std::to_string(transport) + "," + std::to_string(timeoutMicros);
  RMVODSession* v = nullptr;
  if (ok) {
    s.sessions.push_back(std::make_unique<RMVODSession>());
    v = s.sessions.back().get();
    // Numbers start at 1 and do not repeat until a reset, because closed sessions stay in the
    // list.
    v->id = static_cast<int>(s.sessions.size());
    v->url = u;
    v->port = dataPort;
  }
  std::string shown = v ? "#" + std::to_string(v->id) : "null";
  Log(s, "RMVODOpen(" + args + ")=" + shown);
  sim_trace("RMVODOpen", "\"url\":\"%s\",\"port\":%u,\"handle\":\"%s\"", sdk::JsonText(u.c_str()).c_str(),
            dataPort, shown.c_str());
  return v;
}

RMstatus RMVODSetup(RMVODHandle handle) {
  VodSim& s = Sim();
  std::lock_guard<std::mutex> lock(s.mutex);
  std::string shown;
  RMVODSession* v = Lookup(s, handle, "RMVODSetup", &shown);
  if (!v) return RM_ERROR;
  RMstatus st = RM_OK;
  // Checked before the script, so a failure injected for this port leaves the scripted answers
  // unused.
  if (sdk::ShouldFailNumber("RMVODSetup", v->port)) {
    st = RM_ERROR;
  } else if (s.scripted) {
    st = NextScripted(s, "RMVODSetup");
  } else if (!SetupNetwork(*v)) {
    st = RM_ERROR;
  }
  Log(s, "RMVODSetup(" + shown + ")=" + std::to_string(st));
  sim_trace("RMVODSetup", "\"handle\":\"%s\",\"port\":%u,\"status\":%d", shown.c_str(), v->port, st);
  return st;
}

RMstatus RMVODPlay(RMVODHandle handle, RMint32 speed) {
  return PlainCall("RMVODPlay", handle, "," + std::to_string(speed));
}

RMstatus RMVODPause(RMVODHandle handle) { return PlainCall("RMVODPause", handle, ""); }

RMstatus RMVODResume(RMVODHandle handle, RMint32 speed) {
  return PlainCall("RMVODResume", handle, "," + std::to_string(speed));
}

RMstatus RMVODStop(RMVODHandle handle) { return PlainCall("RMVODStop", handle, ""); }

RMstatus RMVODGetPosition(RMVODHandle handle, RMint64* position) {
  VodSim& s = Sim();
  std::lock_guard<std::mutex> lock(s.mutex);
  std::string shown;
  RMVODSession* v = Lookup(s, handle, "RMVODGetPosition", &shown);
  if (!v) return RM_ERROR;
  RMstatus st = s.scripted ? NextScripted(s, "RMVODGetPosition") : RM_OK;
  if (sim_should_fail("RMVODGetPosition", nullptr)) st = RM_ERROR;
  // On failure the caller's variable is left untouched.
  if (st == RM_OK && position) {
    *position = s.scripted ? s.position : static_cast<RMint64>(v->delivered);
  }
  Log(s, "RMVODGetPosition(" + shown + ")=" + std::to_string(st));
  sim_trace("RMVODGetPosition", "\"handle\":\"%s\",\"status\":%d", shown.c_str(), st);
  return st;
}

RMstatus RMVODReadData(RMVODHandle handle, RMuint8* data, RMuint32 room, RMuint32* count,
                       RMuint32 timeoutMicros) {
  VodSim& s = Sim();
  std::unique_lock<std::mutex> lock(s.mutex);
  std::string shown;
  RMVODSession* v = Lookup(s, handle, "RMVODReadData", &shown);
  if (!v) return RM_ERROR;
  RMuint32 n = 0;
  RMstatus st;
  if (sim_should_fail("RMVODReadData", nullptr)) {
    st = RM_ERROR;
  } else if (s.scripted) {
    st = ReadScripted(s, data, room, &n);
  } else {
    // Released so that a read waiting for data does not block other sessions' calls. `v` outlives
    // a close meanwhile, as sessions are destroyed only by sim_vod_reset; that must not run during
    // a read.
    lock.unlock();
    st = ReadNetwork(*v, data, room, timeoutMicros, &n);
    // Taken again because the log and the bookkeeping below are shared.
    lock.lock();
  }
  if (count) *count = n;
  v->delivered += n;
  Log(s, "RMVODReadData(" + shown + "," + std::to_string(room) + "," + std::to_string(timeoutMicros) +
             ")=" + std::to_string(st) + "/" + std::to_string(n));
  if (sim_trace_active()) {
    sim_trace("RMVODReadData", "\"handle\":\"%s\",\"room\":%u,\"status\":%d,\"count\":%u", shown.c_str(),
              room, st, n);
  }
  return st;
}

RMstatus RMVODClose(RMVODHandle handle) {
  VodSim& s = Sim();
  std::lock_guard<std::mutex> lock(s.mutex);
  std::string shown;
  RMVODSession* v = Lookup(s, handle, "RMVODClose", &shown);
  if (!v) return RM_ERROR;
  RMstatus st = s.scripted ? NextScripted(s, "RMVODClose") : RM_OK;
  if (sim_should_fail("RMVODClose", nullptr)) st = RM_ERROR;
  // The session ends whatever the answer: the caller cannot use it again.
  v->live = false;
  v->socket.Reset();
  v->file.Reset();
  Log(s, "RMVODClose(" + shown + ")=" + std::to_string(st));
  sim_trace("RMVODClose", "\"handle\":\"%s\",\"status\":%d", shown.c_str(), st);
  return st;
}

// Destroys the sessions, so no handle from before may be used afterwards.
void sim_vod_reset(void) {
  VodSim& s = Sim();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.scripted = false;
  s.scripts.clear();
  s.reads.clear();
  s.position = 0;
  s.patternAt = 0;
  s.sessions.clear();
  s.badHandles = 0;
  s.log.clear();
}

void sim_vod_set_scripted(int on) {
  VodSim& s = Sim();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.scripted = on != 0;
}

// Replaces any answers still queued for that function; they take effect only in scripted mode.
void sim_vod_script(const char* function, const RMstatus* answers, size_t count) {
  VodSim& s = Sim();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.scripts[function ? function : ""].assign(answers, answers + count);
}

void sim_vod_script_reads(const SimVodRead* answers, size_t count) {
  VodSim& s = Sim();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.reads.assign(answers, answers + count);
}

void sim_vod_set_position(RMint64 position) {
  VodSim& s = Sim();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.position = position;
}

// Adding i >> 8 makes each block of 256 bytes differ from the one before, so misplaced data shows:
// index 0 gives 0, while index 256 gives (33536 + 1) & 0xff = 1.
RMuint8 sim_vod_pattern_byte(RMuint64 i) { return static_cast<RMuint8>((i * 131u + (i >> 8)) & 0xffu); }

RMuint32 sim_vod_live_sessions(void) {
  VodSim& s = Sim();
  std::lock_guard<std::mutex> lock(s.mutex);
  RMuint32 n = 0;
  for (const auto& p : s.sessions) n += p->live ? 1u : 0u;
  return n;
}

RMuint32 sim_vod_bad_handle_calls(void) {
  VodSim& s = Sim();
  std::lock_guard<std::mutex> lock(s.mutex);
  return s.badHandles;
}

// Returns the full log length without the terminator, whatever was copied; a result of `size` or
// more means the text was cut. A null `out` just measures.
size_t sim_vod_call_log(char* out, size_t size) {
  VodSim& s = Sim();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (out && size > 0) std::snprintf(out, size, "%s", s.log.c_str());
  return s.log.size();
}

}  // extern "C"
