// The download agent's datagrams on UDP port 6880 and the row texts of the
// download popup. Pure functions: no sockets, no state.
#pragma once

#include <cstddef>
#include <cstdint>

enum : std::uint32_t {
  BT_CMD_STATUS = 0x50000001,
  BT_CMD_DISCOVER = 0x5000000A,
  BT_CMD_DISCOVER_REPLY = 0x5000000B,
};

enum : std::size_t {
  CMD_SIZE = 8,              // command word + argument size
  DEF_ARG_MAX_SIZE = 1024,   // largest argument the agent accepts
  BT_DATAGRAM_MAX = 1024,    // largest datagram the agent reads
  BT_UPDATE_SIZE = 32,       // a status record
  BT_DISCOVER_MIN = 7,       // "1.2.3.4"
  BT_DISCOVER_MAX = 15,      // "255.255.255.255"
  BT_NET_INFO_MAX = 128,     // the box's network description
};

// Download states a status record reports.
enum : std::int32_t { BT_STATUS_DOWNLOADING = 2, BT_STATUS_SEEDING = 3 };

// A status record, little-endian on the wire.
struct BT_update_t {
  std::int32_t pid;
  std::int32_t connections;
  std::int64_t done;
  std::int64_t total;
  std::int32_t speed;
  std::int32_t status;
};

struct AgentDatagram {
  enum class Kind {
    Empty,          // 0 bytes: read again, not counted
    Short,          // 1-7 bytes
    Oversize,       // more bytes than the agent reads
    ArgTooBig,      // argument size above DEF_ARG_MAX_SIZE
    ProtocolError,  // argument size other than the bytes that follow
    BadStatus,      // a status whose argument is not exactly one record
    BadDiscover,    // a discover whose argument is not a dotted IPv4 address
    Status,
    Discover,
    Unknown,        // any other command
  };
  Kind kind = Kind::Empty;
  std::uint32_t command = 0;
  std::uint32_t argumentSize = 0;
  BT_update_t status{};
  char address[BT_DISCOVER_MAX + 1] = {};  // the discover's address text
  std::uint32_t addressValue = 0;          // the same, network byte order
};

// Reads one datagram of `len` bytes; never reads past them. A `len` above
// BT_DATAGRAM_MAX is the true size of a datagram cut to that many bytes.
AgentDatagram ParseAgentDatagram(const unsigned char* bytes, std::size_t len);

// The discover answer: command, size and the description (cut to
// BT_NET_INFO_MAX bytes). Answers the bytes written, 0 when `size` is short.
std::size_t FormatDiscoverReply(const char* description, unsigned char* out, std::size_t size);

// A status datagram (the helpers' format), for tests and tools. Answers the
// bytes written (CMD_SIZE + BT_UPDATE_SIZE), 0 when `size` is short.
std::size_t FormatStatusDatagram(const BT_update_t& record, unsigned char* out, std::size_t size);

// Row texts: a size in decimal units ("999B", "1K", "2G", "????") and a time
// left ("59s", "1m", "23h", "1D", "?" for an unknown time).
enum : std::uint32_t { BT_ETA_UNKNOWN = 9999999 };
void bytes_size_to_4_char(std::uint64_t bytes, char* out, std::size_t size);
void second_to_4_char(std::uint32_t seconds, char* out, std::size_t size);

// Percentage done, 0-100, without overflow (0 when the total is unknown).
int bt_progress_percent(std::int64_t done, std::int64_t total);
// Seconds left at `speed` bytes/s: BT_ETA_UNKNOWN at speed 0 or below, 0
// when done has reached the total.
std::uint32_t bt_eta_seconds(std::int64_t done, std::int64_t total, std::int32_t speed);
