// The main loop and its helpers; everything here runs on the main thread.
#pragma once

#include <sys/time.h>

#include "base/context.h"
#include "base/mount_point.h"
#include "rmcore.h"

// 1 when no remote-control device was given.
extern RMuint8 g_useKeyboard;
extern RMthread upnpthread;

// Reference times of the two 500 ms refreshes.
struct MainLoopClocks {
  timeval media;
  timeval outputs;
};

// Where a pass takes its key: waits up to `timeoutUs` for one; 0 or less is
// none.
using KeySource = RMremoteKey (*)(typeKelvaroContext* ctx, RMuint32 timeoutUs);
RMremoteKey ReadInputKey(typeKelvaroContext* ctx, RMuint32 timeoutUs);

RMstatus CheckDevices(typeKelvaroContext* ctx);
RMstatus CheckDriveStatus(typeKelvaroContext* ctx);
void CheckPlayerMode(typeKelvaroContext* ctx);
RMstatus CreateMediaPlayer(RMdiscType* discType, typeKelvaroContext* ctx);
void UpdateGui(timeval* last, typeKelvaroContext* ctx);
void UpdateOutputs(timeval* last, typeKelvaroContext* ctx);

// True when more than 500000 µs passed since `last`, or the clock went back;
// `last` then becomes `now`.
bool RefreshDue(const timeval& now, timeval* last);

// One pass of the main loop.
void MainLoopPass(typeKelvaroContext* ctx, MainLoopClocks* clocks, KeySource readKey = ReadInputKey);

void StandbySequence(typeKelvaroContext* ctx);
// Names the remote device (null: the keyboard) to the programs kelvaro
// starts, for the suspend script's wake-up. Called before any thread runs.
void ExportRemoteDevice(const char* remoteDevice);

void* upnpThreadEntry(void* arg);
