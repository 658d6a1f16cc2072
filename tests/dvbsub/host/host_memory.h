// The RMMalloc family the test host supplies to the subtitle library and
// the demultiplexer: the C library underneath, with a live-block count, a
// failing Nth allocation and a byte ceiling.
#pragma once

#include <cstddef>
#include <cstdint>

namespace dvbsub_host {

struct MemoryStats {
  std::int64_t liveBlocks;
  std::int64_t liveBytes;
  std::uint64_t allocations;  // successful and refused requests
  std::uint64_t refused;
};

MemoryStats Memory();
// The Nth allocation request from now on fails (1: the next one); 0: none.
void FailAllocation(std::uint64_t nth);
// Requests that would raise the live bytes above `bytes` fail; 0: no ceiling.
void SetByteCeiling(std::size_t bytes);
// Clears the failure settings (not the live counts).
void ResetMemoryFaults();

}  // namespace dvbsub_host
