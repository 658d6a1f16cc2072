/*
 * Defines one writable global path buffer, initially /mnt/, with room for 1023 characters.
 */
#include "base/mount_point.h"

char MOUNT_POINT[1024] = "/mnt/";
