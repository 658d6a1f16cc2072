// One picture through the file player in simulation, as the controller
// opens a photo (single-picture path, 16:9 letterboxed), and the composed
// screen written once it shows. Shared by picture_show and the tests that
// hold the screen against ImageMagick's.
#pragma once

#include <chrono>
#include <string>

#include "base/player_host.h"

// Opens the device path with `host` as the controller, waits up to `limit`
// for the picture to show, writes the composed screen without the OSD to
// the host path `out`, then stops and closes the player. True when a
// picture was on the screen and the screen was written (nothing is written
// for a picture the player could not show). The player traces to standard
// output.
bool ShowPictureAndSnapshot(RMplayerHost* host, const std::string& devicePath, const std::string& out,
                            std::chrono::milliseconds limit);
