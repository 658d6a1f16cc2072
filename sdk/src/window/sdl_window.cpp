// The screen window over SDL2, in the window program's only thread.
#define SDL_MAIN_HANDLED
#include "sdl_window.h"

#include <SDL.h>
#include <SDL_syswm.h>
#ifdef KV_WINDOW_X11
#include <X11/Xlib.h>
#endif

#include <cstdio>
#include <cstdlib>

namespace kvwindow {

namespace {

constexpr const char* kXDriver = "x11";

#ifdef KV_WINDOW_X11
LostHook g_onLost = nullptr;

// Xlib's own handler exits through the libraries' clean-up, which may wait
// on the dead connection; the hook ends the program at once.
int OnXIoError(Display*) {
  if (g_onLost) g_onLost();
  return 0;
}

int WatchDisplay(SDL_Window* window, LostHook onLost) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return -1;
  g_onLost = onLost;
  XSetIOErrorHandler(OnXIoError);
  return ConnectionNumber(info.info.x11.display);
}
#else
int WatchDisplay(SDL_Window*, LostHook) { return -1; }
#endif

}  // namespace

bool SdlWindow::Open(std::uint32_t width, std::uint32_t height, LostHook onLost) {
  // The window belongs on the X display: when that cannot be reached, SDL
  // would fall back on an off-screen driver and show nothing, the window
  // counted open all the same. A driver the user names is kept.
  ::setenv("SDL_VIDEODRIVER", kXDriver, 0);
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "screen window: %s\n", SDL_GetError());
    return false;
  }
  window_ = SDL_CreateWindow("kelvaro OSD", 0, 0, int(width), int(height), SDL_WINDOW_SHOWN);
  if (window_) {
    eventFd_ = WatchDisplay(window_, onLost);
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  }
  if (!renderer_) {
    std::fprintf(stderr, "screen window: %s\n", SDL_GetError());
    return false;
  }
  return true;
}

void SdlWindow::Close() {
  if (texture_) SDL_DestroyTexture(texture_);
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (window_) SDL_DestroyWindow(window_);
  texture_ = nullptr;
  renderer_ = nullptr;
  window_ = nullptr;
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void SdlWindow::Present(const std::uint32_t* px, std::uint32_t width, std::uint32_t height) {
  if (!renderer_) return;
  if (!texture_ || width_ != width || height_ != height) {
    if (texture_) SDL_DestroyTexture(texture_);
    SDL_SetWindowSize(window_, int(width), int(height));
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, int(width),
                                 int(height));
    width_ = width;
    height_ = height;
  }
  if (!texture_) return;
  SDL_UpdateTexture(texture_, nullptr, px, int(width * sizeof *px));
  SDL_RenderClear(renderer_);
  SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
  SDL_RenderPresent(renderer_);
}

void SdlWindow::Pump() {
  SDL_Event event;
  // Closing the window does not end the program: the TV stays on.
  while (SDL_PollEvent(&event)) {
  }
}

}  // namespace kvwindow
