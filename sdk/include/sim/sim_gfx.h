/* Test controls of the graphics family: the surface registry of the
 * simulated chip memory, pixel access, PNG snapshots, the font and the
 * picture cache.
 *
 * Environment: SIM_FONT names the TrueType font (default DejaVu Sans);
 * SIM_SNAPSHOT names the PNG that SIGUSR1 makes the library write (the
 * handler only sets a flag; a thread of the library writes a temporary file
 * and renames it). Snapshot paths are host paths, not device paths.
 * The screen as a user sees it (the OSD composed over black): with DISPLAY
 * set (and SIM_WINDOW not "off") a window "kelvaro OSD" shows each frame
 * once its drawing rests; with SIM_SNAPSHOT_DIR set, "page-NNNN.png" is
 * written there after each page change (numbered from 1), and written again
 * when drawing on that page goes on, so it ends as the page ends. Both are host
 * paths and need a build with SDL2 for the window.
 * Fault injection (sim_fail_set / SIM_FAIL): "gfxInit", "gfxSetOSDParams",
 * "gfxLoadPicture:<device path>" (no detail: every picture). */
#ifndef SIM_GFX_H
#define SIM_GFX_H

#include "../rmdef.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- surface registry ---------------------------------------------------
 * Surfaces live in the simulated chip memory and are known by their chip
 * address. New surfaces are 0x00000000 (transparent black). */
#define SIM_SURFACE_MAX_SIDE 4096u
/* RM_ERROR for a zero or oversize side. */
RMstatus sim_surface_create(RMuint32 width, RMuint32 height, RMuint32* address);
RMstatus sim_surface_destroy(RMuint32 address);
/* RM_ERROR for an unknown address. */
RMstatus sim_surface_size(RMuint32 address, RMuint32* width, RMuint32* height);
/* Copies the pixels (width * height words, rows top down) into `out` of
 * `capacity` words; RM_ERROR when unknown or too small. Taken under the
 * library lock, so the copy is one consistent frame. */
RMstatus sim_surface_read(RMuint32 address, RMuint32* out, RMuint32 capacity);
/* One pixel; 0 outside the surface or for an unknown address. */
RMuint32 sim_surface_pixel(RMuint32 address, RMuint32 x, RMuint32 y);
/* Fills the whole surface (tests prepare backgrounds with it). */
RMstatus sim_surface_fill(RMuint32 address, RMuint32 argb);

/* The current drawing target (0 when none) and its size. */
RMuint32 sim_gfx_target(RMuint32* width, RMuint32* height);

/* ---- snapshots (8-bit RGBA PNG) ---------------------------------------- */
/* The drawing target, at the size set by gfxSetOSDParams. */
RMstatus sim_gfx_snapshot(const char* path);
RMstatus sim_gfx_snapshot_surface(RMuint32 address, const char* path);
/* Encodes ARGB pixels as an 8-bit RGBA PNG file (the writer every snapshot
 * uses; the composed screen uses it too). */
RMstatus sim_png_write(const char* path, const RMuint32* argb, RMuint32 width, RMuint32 height);
/* The composed screen, bottom up: the main video (a JPEG the video decoder
 * or the SDK's picture application took), the picture scalers 8 and 10
 * through their input and mixer windows (area average down, bilinear up;
 * scaling mode 6047 at 2 letterboxes, 0 or unset stretches), the subtitle
 * scaler (10), then the OSD scaler's surface with its alpha mode (model in
 * sdk/src/screen_compose.cpp). `out` holds width x height ARGB words;
 * RM_ERROR when it is too small (the size is answered anyway). While an OSD
 * source is on the OSD scaler, SIGUSR1 with SIM_SNAPSHOT writes this
 * instead of the drawing target. */
RMstatus sim_screen_compose(RMuint32* out, RMuint32 capacity, RMuint32* width, RMuint32* height);
/* The same without the OSD layer (what the pictures and the video show). */
RMstatus sim_screen_compose_without_osd(RMuint32* out, RMuint32 capacity, RMuint32* width, RMuint32* height);
RMstatus sim_screen_snapshot_without_osd(const char* path);
RMstatus sim_screen_snapshot(const char* path);
/* The layers below the OSD that show a picture now (the main video and the
 * picture scalers): 0 when only black lies under the OSD. */
RMuint32 sim_screen_pictures_shown(void);
/* Snapshots written because of SIGUSR1 so far. */
RMuint32 sim_gfx_signal_snapshots(void);
/* The screen watcher: frames shown in the window, page snapshots written,
 * and whether the window is open. */
RMuint32 sim_screen_frames_presented(void);
RMuint32 sim_screen_page_snapshots(void);
RMbool sim_screen_window_open(void);
/* The pid of the window's program (kv-screen-window) while it runs, else 0. */
RMuint32 sim_screen_window_pid(void);

/* ---- pictures ------------------------------------------------------------ */
/* Decodes a picture file (device path) into ARGB, as the drawing does.
 * *pixels is malloc'ed (free it with free); RM_ERROR when it does not load. */
RMstatus sim_gfx_decode_file(const char* path, RMuint32** pixels, RMuint32* width, RMuint32* height);
/* The same from bytes in memory. */
RMstatus sim_gfx_decode_memory(const void* data, RMuint32 size, RMuint32** pixels, RMuint32* width,
                               RMuint32* height);
/* Byte bound of the picture cache (default 64 MiB); 0 disables caching. */
void sim_gfx_cache_limit(RMuint64 bytes);
void sim_gfx_cache_clear(void);
/* Cache counters since the last clear. */
void sim_gfx_cache_stats(RMuint32* hits, RMuint32* misses, RMuint64* bytes);

/* ---- text ---------------------------------------------------------------- */
/* Font file used for every text; null goes back to SIM_FONT / the default.
 * Takes effect at the next text drawn. */
void sim_gfx_set_font(const char* path);
/* Pixel height a font name asks for. */
RMuint32 sim_gfx_font_pixels(const char* fontName);
/* Bounding box of the ink drawn by the last text call: x, y, width, height;
 * width 0 when nothing was drawn. */
void sim_gfx_last_text_box(RMint32* x, RMint32* y, RMint32* width, RMint32* height);

#ifdef __cplusplus
}
#endif

#endif
