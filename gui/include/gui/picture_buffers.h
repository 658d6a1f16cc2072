// The chip's picture memory, as the navigation's background set-up uses it.
#pragma once

#include "base/picture_memory.h"
