// The subtitle OSD: two pictures of a multiple-picture OSD source on the
// graphics scaler (10), drawn alternately by the SDK's subtitle hooks. The
// record is osd_subt (file_player.h); the chip handles are the run record's.
#pragma once

#include "dcc.h"
#include "player/file_player.h"
#include "rmdef.h"

// Opens the subtitle OSD at the size (closing an open one first): RM_OK, or
// the failing step's status; a failed set-up leaves it closed.
RMstatus RMInitSPU(RMuint32 width, RMuint32 height);
// Takes the source off the graphics scaler and closes it: the last status,
// RM_OK when nothing was open.
RMstatus RMCloseSPU();
// Clears picture 0 and shows it, once after each blend; RM_ERROR when closed.
RMstatus RMClearSPU();
// Draws four planes of width x height bytes (A, B, C, D) into the picture
// not in use as pixels {C, A, B, 16 x D capped at 255} and shows it;
// RM_ERROR when closed or when the picture cannot hold them.
RMstatus RMBlendSPU(const RMuint8* planes);
// The subtitle OSD's set-up on the graphics scaler (route 0 only).
RMstatus RMInitDoubleBufferOSD(RMuint32 route, const DCCOSDProfile* profile, osd_subt_record* record);
