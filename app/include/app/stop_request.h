// SIGINT and SIGTERM ask the main loop to stop at the end of its pass.
#pragma once

void InstallStopHandlers();
bool StopRequested();
void RequestStop();
