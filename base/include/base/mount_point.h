// The media root the players read from.
#pragma once

// "/mnt/" or, in folder mode, the folder path followed by "/".
extern char MOUNT_POINT[1024];
