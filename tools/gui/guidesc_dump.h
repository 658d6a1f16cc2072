// guidesc_dump's pieces: the record table printer and the page drawer.
#pragma once

#include <cstdio>

#include "gui/gui_parser.h"

namespace guidesc {

// One line per record: kind, id, name, main fields, links.
void DumpAll(RMkelvaroGuiParser& parser, std::FILE* out);

// Draws the page of that name on a 1280 x 720 OSD surface and writes it as
// PNG; with holdSeconds > 0 keeps redrawing that long (SIGUSR1 then writes
// $SIM_SNAPSHOT). Answers a process exit code.
int DrawPage(RMkelvaroGuiParser& parser, const char* pageName, const char* pngPath, int holdSeconds);

}  // namespace guidesc
