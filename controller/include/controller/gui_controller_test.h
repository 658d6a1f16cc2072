// Test controls of the controller (never used by the program itself).
#pragma once

// With manual ticks on, the GUI timer thread counts nothing down; a test
// ticks the timers itself with RMkelvaroGui::TickTimers. Takes effect at
// the thread's next wake-up.
void GuiTimersManualTicks(bool manual);
