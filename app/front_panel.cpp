/*
 * Stands in for a panel driver without touching hardware: fipInit answers 0, the display calls
 * answer RM_ERROR, and the key calls answer 0 or -1, values that callers treat as no key.
 */
#include "app/front_panel.h"

RMstatus fipInit() { return 0; }
RMstatus fipRelease() { return RM_ERROR; }
RMstatus fipShowSymbol(RMuint32, RMuint8) { return RM_ERROR; }
RMstatus fipShowHMS(RMuint32, RMuint32, RMuint32) { return RM_ERROR; }
RMstatus fipWriteText(const char*) { return RM_ERROR; }
RMstatus fipShowText(const char*) { return RM_ERROR; }
RMstatus fipShowRaw(const RMuint8*, RMuint32) { return RM_ERROR; }
RMstatus fipShowChar(RMuint32, char) { return RM_ERROR; }
RMstatus fipClear() { return RM_ERROR; }
RMint32 fipGetKey() { return 0; }
RMremoteKey convertFipKeyToRemoteKey(RMint32) { return -1; }
RMremoteKey GetFrontPanelKey(typeKelvaroContext*) { return -1; }
void UpdateFrontPanel(typeKelvaroContext*) {}
