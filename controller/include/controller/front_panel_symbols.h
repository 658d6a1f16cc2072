// The front panel's symbols the controller switches (FrontPanelSymbol).
#pragma once

#include "rmdef.h"

constexpr RMuint32 kSymbolRepeat = 1;  // a repeat mode is on
constexpr RMuint32 kSymbolAB = 2;      // an A-B repeat is set
constexpr RMuint32 kSymbolTitle = 3;   // the title repeats
