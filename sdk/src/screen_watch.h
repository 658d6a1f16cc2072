// The screen as a user would see it, while the graphics library runs: a
// window on the X display (DISPLAY set, SDL2 present) that shows each
// composed frame once the drawing (or the change of a picture or video
// layer) that made it is done, and a PNG of the composed screen in
// $SIM_SNAPSHOT_DIR after each page change.
#pragma once

#include <cstdint>
#include <vector>

namespace gfx {

// Starts the watcher when there is a display or SIM_SNAPSHOT_DIR is set (no
// effect when already running). Called by gfxInit.
void StartScreenWatch();
// Stops and joins it (closing the window). Called by gfxUnInit and at exit.
void StopScreenWatch();

// What the drawing calls report, under the library lock: a draw on the
// target, and the start of a new page.
void NoteDraw();
void NotePageChange();
// A change of what lies under the OSD or how it is mixed (a picture, the
// main video, a scaler's source, properties the composed screen reads);
// from any thread, with or without a lock. Shown like a draw.
void NoteLayerChange();
// NoteLayerChange for a property set on a module of board `board` that the
// composed screen reads (screen_compose.cpp); nothing for other modules.
void NoteModuleChange(std::uint32_t board, std::uint32_t module);

// The composed screen as the TV shows it: the chip's layers once an OSD
// source is on the OSD scaler (sim_screen_compose), before that the drawing
// target over opaque black; false when there is neither.
// Black while the outputs are off (the box in standby).
bool ComposeScreen(std::vector<std::uint32_t>* px, std::uint32_t* width, std::uint32_t* height);

// A window that shows frames, run by a program of its own; Open fails where
// there is no display or the build has no SDL2.
class ScreenWindow {
 public:
  ScreenWindow() = default;
  ~ScreenWindow();
  ScreenWindow(const ScreenWindow&) = delete;
  ScreenWindow& operator=(const ScreenWindow&) = delete;
  bool Open(std::uint32_t width, std::uint32_t height);
  // Shows ARGB pixels (rows top down), resizing the window to them. Never
  // waits: while the window is still on a frame, the latest one waits.
  void Present(const std::uint32_t* px, std::uint32_t width, std::uint32_t height);
  // Hears from the window and hands it a frame that waited; call regularly
  // on the opening thread.
  void Pump();
  // True once the display went away (or the window's program ended): the
  // window is gone, the program goes on.
  bool Lost() const;
  // Readable when the window has something to say (Pump then); -1 when
  // there is no window.
  int Fd() const;

 private:
  struct Impl;
  Impl* impl_ = nullptr;
};

}  // namespace gfx
