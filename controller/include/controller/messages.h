// The messages several of the controller's pages show: how long a message
// box stays, and the numbers of the locale's numbered messages they use.
#pragma once

#include "rmdef.h"

// A message box (p_ShowMessage, p_ShowMessageText) stays this long, in seconds.
constexpr int kMessageSeconds = 5;
// Caption of a message box or a progress popup: "Message".
constexpr int kMessageCaption = 1000;
constexpr int kProgressCaption = kMessageCaption;
// Captions of the setup's message boxes; the setup page's summary uses some
// as the names of their settings.
constexpr int kCaptionWired = 1001;       // "Wired network"
constexpr int kCaptionWireless = 1002;    // "Wireless network"
constexpr int kCaptionPlayerName = 1005;  // "Player name"
constexpr int kCaptionShares = 1007;      // "Network shares"
constexpr int kCaptionSystem = 1009;      // "System"

// Short messages (p_GenericEvent, GenericMessage).
constexpr RMuint32 kMessageNotNow = 7;       // "Not possible now"
constexpr RMuint32 kMessageRepeatOff = 8;    // "Repeat off"
constexpr RMuint32 kMessageRepeatTrack = 9;  // "Repeat this file"
constexpr RMuint32 kMessageRepeatAll = 10;   // "Repeat all"
constexpr RMuint32 kMessageMuted = 11;       // "Sound off"
constexpr RMuint32 kMessageWait = 12;        // "Please wait"
constexpr RMuint32 kMessageResuming = 20;    // "Resuming"
