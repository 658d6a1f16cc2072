// SHA-256 (FIPS 180-4), for the per-module hashes of sent data.
#pragma once

#include <cstddef>
#include <cstdint>

namespace sdk {

class Sha256 {
 public:
  Sha256();
  void Update(const void* data, std::size_t size);
  // The digest of everything fed so far, as 64 hex digits and a zero; the
  // object keeps accepting data.
  void HexDigest(char out[65]) const;

 private:
  void Block(const std::uint8_t* p);

  std::uint32_t h_[8];
  std::uint8_t buf_[64];
  std::size_t used_ = 0;
  std::uint64_t length_ = 0;  // bytes
};

}  // namespace sdk
