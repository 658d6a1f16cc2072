// The front panel: this box has none, so every operation answers at once.
#pragma once

#include "base/context.h"

RMstatus fipInit();
RMstatus fipRelease();
RMstatus fipShowSymbol(RMuint32 symbol, RMuint8 on);
RMstatus fipShowHMS(RMuint32 hours, RMuint32 minutes, RMuint32 seconds);
RMstatus fipWriteText(const char* text);
RMstatus fipShowText(const char* text);
RMstatus fipShowRaw(const RMuint8* raw, RMuint32 size);
RMstatus fipShowChar(RMuint32 position, char c);
RMstatus fipClear();
RMint32 fipGetKey();
RMremoteKey convertFipKeyToRemoteKey(RMint32 key);
RMremoteKey GetFrontPanelKey(typeKelvaroContext* ctx);
void UpdateFrontPanel(typeKelvaroContext* ctx);
