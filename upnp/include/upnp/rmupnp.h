// The media-server control point as the main program drives it.
#pragma once

// Runs the UPnP stack on the calling thread until RMupnpStop. Returns at
// once when RMupnpStop came first.
void RMupnpStart();
// Stops the stack; remembered when the stack is not running yet.
void RMupnpStop();
// Frees what the control point kept (server table, browse state).
void RMupnpExit();
