// What the screen watcher and its window program (kv-screen-window) say to
// each other. They share a socket pair (SOCK_SEQPACKET: one message a
// packet, end of file when either side ends) and a shared memory file that
// holds one frame of ARGB pixels (rows top down) at offset 0. The watcher
// writes the pixels only while no frame is with the program, so neither
// side ever reads a half-written frame.
#pragma once

#include <cstdint>

namespace gfx {
namespace window {

enum Say : std::uint32_t {
  kFrame = 1,  // watcher: a frame of width x height is in the pixels
  kQuit = 2,   // watcher: close the window and end
  kReady = 3,  // program: the window is open
  kShown = 4,  // program: the frame is shown; the pixels are the watcher's again
  kLost = 5,   // program: the display went away; the program ends
};

struct Message {
  std::uint32_t say;
  std::uint32_t width;
  std::uint32_t height;
};

// The largest side of a frame either side takes.
constexpr std::uint32_t kMaxSide = 8192;

// The program's descriptors: the socket and the pixels; its arguments are
// the window's width and height.
constexpr int kSocketFd = 3;
constexpr int kPixelsFd = 4;

// How the program ends.
constexpr int kExitDone = 0;
constexpr int kExitUsage = 2;
constexpr int kExitNoWindow = 3;
constexpr int kExitDisplayLost = 4;

inline bool FrameFits(std::uint32_t width, std::uint32_t height) {
  return width > 0 && height > 0 && width <= kMaxSide && height <= kMaxSide;
}

inline std::uint64_t FrameBytes(std::uint32_t width, std::uint32_t height) {
  return std::uint64_t(width) * height * sizeof(std::uint32_t);
}

}  // namespace window
}  // namespace gfx
