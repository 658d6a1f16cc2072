// The download agent's datagram reader and the download rows' texts.
#include "controller/bt_datagram.h"

#include <arpa/inet.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <limits>

namespace {

// Builds the value byte by byte, low byte first, so host byte order and alignment do not matter:
// 01 02 00 00 gives 513. Each byte is widened before its shift, since a top byte of 128 or more
// moved up by 24 would not fit an int.
std::uint32_t U32(const unsigned char* p) {
  return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

std::uint64_t U64(const unsigned char* p) { return std::uint64_t(U32(p)) | std::uint64_t(U32(p + 4)) << 32; }

void PutU32(unsigned char* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

void PutU64(unsigned char* p, std::uint64_t v) {
  PutU32(p, static_cast<std::uint32_t>(v));
  PutU32(p + 4, static_cast<std::uint32_t>(v >> 32));
}

// Makes no length check of its own: the caller must have matched the argument to BT_UPDATE_SIZE
// first. The offsets have to stay equal to those FormatStatusDatagram writes.
BT_update_t ReadStatus(const unsigned char* p) {
  BT_update_t r;
  r.pid = static_cast<std::int32_t>(U32(p));
  r.connections = static_cast<std::int32_t>(U32(p + 4));
  r.done = static_cast<std::int64_t>(U64(p + 8));
  r.total = static_cast<std::int64_t>(U64(p + 16));
  r.speed = static_cast<std::int32_t>(U32(p + 24));
  r.status = static_cast<std::int32_t>(U32(p + 28));
  return r;
}

// A dotted IPv4 address of 7-15 characters, nothing else.
bool ReadAddress(const unsigned char* p, std::size_t n, AgentDatagram* d) {
  if (n < BT_DISCOVER_MIN || n > BT_DISCOVER_MAX) return false;
  std::memcpy(d->address, p, n);
  d->address[n] = '\0';
  in_addr a{};
  if (std::strlen(d->address) != n || inet_pton(AF_INET, d->address, &a) != 1) {
    d->address[0] = '\0';
    return false;
  }
  d->addressValue = a.s_addr;
  return true;
}

}  // namespace

// Judges the length before any header byte is read, then the declared argument size, then the
// command; the first test that fails sets the kind. Null or empty input returns the
// default-constructed result.
AgentDatagram ParseAgentDatagram(const unsigned char* bytes, std::size_t len) {
  using Kind = AgentDatagram::Kind;
  AgentDatagram d;
  if (len == 0 || !bytes) return d;
  if (len < CMD_SIZE) {
    d.kind = Kind::Short;
    return d;
  }
  if (len > BT_DATAGRAM_MAX) {
    d.kind = Kind::Oversize;
    return d;
  }
  d.command = U32(bytes);
  d.argumentSize = U32(bytes + 4);
  const std::size_t following = len - CMD_SIZE;
  if (d.argumentSize > DEF_ARG_MAX_SIZE) {
    d.kind = Kind::ArgTooBig;
  } else if (d.argumentSize != following) {
    // The declared size must match exactly, so a datagram one byte short or one byte long is
    // refused whatever its command.
    d.kind = Kind::ProtocolError;
  } else if (d.command == BT_CMD_STATUS) {
    d.kind = following == BT_UPDATE_SIZE ? Kind::Status : Kind::BadStatus;
    if (d.kind == Kind::Status) d.status = ReadStatus(bytes + CMD_SIZE);
  } else if (d.command == BT_CMD_DISCOVER) {
    d.kind = ReadAddress(bytes + CMD_SIZE, following, &d) ? Kind::Discover : Kind::BadDiscover;
  } else {
    d.kind = Kind::Unknown;
  }
  return d;
}

// Cuts the description at BT_NET_INFO_MAX bytes and writes it without a terminator; null becomes
// an empty argument. Returns 0, with nothing written, when the buffer cannot hold it all.
std::size_t FormatDiscoverReply(const char* description, unsigned char* out, std::size_t size) {
  const std::size_t n = description ? strnlen(description, BT_NET_INFO_MAX) : 0;
  if (!out || size < CMD_SIZE + n) return 0;
  PutU32(out, BT_CMD_DISCOVER_REPLY);
  PutU32(out + 4, static_cast<std::uint32_t>(n));
  if (n) std::memcpy(out + CMD_SIZE, description, n);
  return CMD_SIZE + n;
}

std::size_t FormatStatusDatagram(const BT_update_t& r, unsigned char* out, std::size_t size) {
  if (!out || size < CMD_SIZE + BT_UPDATE_SIZE) return 0;
  PutU32(out, BT_CMD_STATUS);
  PutU32(out + 4, BT_UPDATE_SIZE);
  unsigned char* p = out + CMD_SIZE;
  PutU32(p, static_cast<std::uint32_t>(r.pid));
  PutU32(p + 4, static_cast<std::uint32_t>(r.connections));
  PutU64(p + 8, static_cast<std::uint64_t>(r.done));
  PutU64(p + 16, static_cast<std::uint64_t>(r.total));
  PutU32(p + 24, static_cast<std::uint32_t>(r.speed));
  PutU32(p + 28, static_cast<std::uint32_t>(r.status));
  return CMD_SIZE + BT_UPDATE_SIZE;
}

void bytes_size_to_4_char(std::uint64_t n, char* out, std::size_t size) {
  if (!out || size == 0) return;
  constexpr std::uint64_t kK = 1000, kM = 1000000, kG = 1000000000;
  if (n < kK) {
    std::snprintf(out, size, "%" PRIu64 "B", n);
  } else if (n < kM) {
    std::snprintf(out, size, "%" PRIu64 "K", n / kK);
  } else if (n < kG) {
    std::snprintf(out, size, "%" PRIu64 "M", n / kM);
  } else {
    const std::uint64_t g = n / kG;
    if (g < kK) {
      std::snprintf(out, size, "%" PRIu64 "G", g);
    } else if (g < kM) {
      std::snprintf(out, size, "%" PRIu64 "T", g / kK);
    } else {
      std::snprintf(out, size, "????");
    }
  }
}

void second_to_4_char(std::uint32_t s, char* out, std::size_t size) {
  if (!out || size == 0) return;
  constexpr std::uint32_t kMinute = 60, kHour = 3600, kDay = 86400;
  // Tested first, because the marker is an ordinary number that the branches below would show as a
  // duration.
  if (s == BT_ETA_UNKNOWN) {
    std::snprintf(out, size, "?");
  } else if (s < kMinute) {
    std::snprintf(out, size, "%us", unsigned(s));
  } else if (s < kHour) {
    std::snprintf(out, size, "%um", unsigned(s / kMinute));
  } else if (s >= kDay) {
    std::snprintf(out, size, "%uD", unsigned(s / kDay));
  } else {
    std::snprintf(out, size, "%uh", unsigned(s / kHour));
  }
}

int bt_progress_percent(std::int64_t done, std::int64_t total) {
  if (total <= 0 || done <= 0) return 0;
  if (done >= total) return 100;
  constexpr std::int64_t kHundred = 100;
  // Multiplying first keeps the precision but would overflow above max/100. Beyond that the total
  // is divided instead; it is larger than done here, so the divisor cannot be zero.
  if (done <= std::numeric_limits<std::int64_t>::max() / kHundred) return int(done * kHundred / total);
  return int(done / (total / kHundred));
}

std::uint32_t bt_eta_seconds(std::int64_t done, std::int64_t total, std::int32_t speed) {
  if (speed <= 0) return BT_ETA_UNKNOWN;
  if (done >= total) return 0;
  const std::uint64_t left = std::uint64_t(total) - std::uint64_t(done < 0 ? 0 : done);
  const std::uint64_t eta = left / std::uint64_t(speed);
  // The division cuts: 1000 bytes left at 300 a second give 3. A huge result is held one below
  // BT_ETA_UNKNOWN so that it is not read as "unknown".
  return eta >= BT_ETA_UNKNOWN ? BT_ETA_UNKNOWN - 1 : std::uint32_t(eta);
}
