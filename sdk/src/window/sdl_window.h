// The window itself, over SDL2: opened once, shows ARGB frames, handles its
// events. Should the X display go away, `onLost` runs and must not return.
#pragma once

#include <cstdint>

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;

namespace kvwindow {

using LostHook = void (*)();

class SdlWindow {
 public:
  SdlWindow() = default;
  SdlWindow(const SdlWindow&) = delete;
  SdlWindow& operator=(const SdlWindow&) = delete;
  bool Open(std::uint32_t width, std::uint32_t height, LostHook onLost);
  // Shows ARGB pixels (rows top down), resizing the window to them.
  void Present(const std::uint32_t* px, std::uint32_t width, std::uint32_t height);
  // Handles the window's events.
  void Pump();
  // The display connection's descriptor to wait on (-1: unknown).
  int EventFd() const { return eventFd_; }
  void Close();

 private:
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  std::uint32_t width_ = 0, height_ = 0;
  int eventFd_ = -1;
};

}  // namespace kvwindow
