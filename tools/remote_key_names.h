// Remote-control key names and codes, and the parser of a key word as the
// developer tools take it (name, "release", decimal or 0x code).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace kv {

struct RemoteKeyName {
  const char* name;
  std::uint32_t code;
  bool alias;  // another spelling of the entry before it
};

extern const RemoteKeyName kRemoteKeyNames[];
extern const std::size_t kRemoteKeyNameCount;

// One key word -> the remote word. Names are matched without regard to case;
// a single digit is that digit's key; two or more decimal digits or "0x"
// and hexadecimal digits give the code itself (at most 32 bits).
bool ParseRemoteWord(const std::string& word, std::uint32_t* out);

}  // namespace kv
