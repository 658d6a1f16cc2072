// The download agent's datagrams: any bytes are read within their length,
// a status always carries exactly one record, a discover a dotted address.
#include <arpa/inet.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "controller/bt_datagram.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // An exact-size copy: the sanitizer sees a read past its end.
  std::vector<unsigned char> copy(data, data + size);
  const AgentDatagram d = ParseAgentDatagram(copy.empty() ? nullptr : copy.data(), copy.size());
  using Kind = AgentDatagram::Kind;
  if (d.kind == Kind::Status && size != CMD_SIZE + BT_UPDATE_SIZE) std::abort();
  if (d.kind == Kind::Discover) {
    const std::size_t n = std::strlen(d.address);
    in_addr a{};
    if (n < BT_DISCOVER_MIN || n > BT_DISCOVER_MAX || n + CMD_SIZE != size ||
        inet_pton(AF_INET, d.address, &a) != 1 || a.s_addr != d.addressValue)
      std::abort();
  }
  if ((d.kind == Kind::Empty) != (size == 0)) std::abort();
  // The row texts of whatever the record holds stay within four characters
  // and the percentage within 0-100.
  char out[8];
  bytes_size_to_4_char(std::uint64_t(d.status.total), out, sizeof out);
  if (std::strlen(out) > 4) std::abort();
  second_to_4_char(bt_eta_seconds(d.status.done, d.status.total, d.status.speed), out, sizeof out);
  if (std::strlen(out) > 4) std::abort();
  const int p = bt_progress_percent(d.status.done, d.status.total);
  if (p < 0 || p > 100) std::abort();
  return 0;
}
