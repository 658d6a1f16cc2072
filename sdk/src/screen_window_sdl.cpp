// The screen window over SDL2. Every SDL call runs on the watcher's thread.
#include <SDL.h>

#include <cstdio>

#include "screen_watch.h"

namespace gfx {

// Draws frames with a software renderer through one streaming texture. Open makes the window and
// renderer, Present uploads a frame and draws it, Pump drains the event queue, and the destructor
// takes everything down. The texture is not made by Open but by the first Present, and again
// whenever the frame size changes.
struct ScreenWindow::Impl {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  std::uint32_t width = 0, height = 0;
};

ScreenWindow::~ScreenWindow() {
  if (!impl_) return;
  // Texture before renderer: destroying the renderer frees its textures too, which would leave
  // this pointer dangling.
  if (impl_->texture) SDL_DestroyTexture(impl_->texture);
  if (impl_->renderer) SDL_DestroyRenderer(impl_->renderer);
  if (impl_->window) SDL_DestroyWindow(impl_->window);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  delete impl_;
}

bool ScreenWindow::Open(std::uint32_t width, std::uint32_t height) {
  if (impl_) return true;
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "screen window: %s\n", SDL_GetError());
    return false;
  }
  impl_ = new Impl;
  impl_->window = SDL_CreateWindow("kelvaro OSD", 0, 0, int(width), int(height), SDL_WINDOW_SHOWN);
  if (impl_->window) impl_->renderer = SDL_CreateRenderer(impl_->window, -1, SDL_RENDERER_SOFTWARE);
  if (!impl_->renderer) {
    std::fprintf(stderr, "screen window: %s\n", SDL_GetError());
    return false;
  }
  return true;
}

void ScreenWindow::Present(const std::uint32_t* px, std::uint32_t width, std::uint32_t height) {
  if (!impl_ || !impl_->renderer) return;
  if (!impl_->texture || impl_->width != width || impl_->height != height) {
    if (impl_->texture) SDL_DestroyTexture(impl_->texture);
    SDL_SetWindowSize(impl_->window, int(width), int(height));
    impl_->texture = SDL_CreateTexture(impl_->renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                       int(width), int(height));
    // Recorded even if no texture could be made; the null texture is enough to make the next
    // Present try again.
    impl_->width = width;
    impl_->height = height;
  }
  if (!impl_->texture) return;
  // The pitch is in bytes: a row of 1280 pixels takes 5120.
  SDL_UpdateTexture(impl_->texture, nullptr, px, int(width * sizeof *px));
  SDL_RenderClear(impl_->renderer);
  SDL_RenderCopy(impl_->renderer, impl_->texture, nullptr, nullptr);
  SDL_RenderPresent(impl_->renderer);
}

void ScreenWindow::Pump() {
  if (!impl_) return;
  SDL_Event event;
  // Closing the window does not end the program: the TV stays on.
  while (SDL_PollEvent(&event)) {
  }
}

}  // namespace gfx
