// The GUI description's sliders the controller drives, by object id (the
// navigation's slider band).
#pragma once

#include "rmdef.h"

constexpr RMuint32 kSliderVolume = 0x100;      // the volume
constexpr RMuint32 kSliderBrightness = 0x101;  // the picture's brightness
constexpr RMuint32 kSliderContrast = 0x102;    // the picture's contrast
constexpr RMuint32 kSliderSaturation = 0x103;  // the picture's colour saturation
