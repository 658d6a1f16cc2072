// The video output chain of the video tools: scaler (6) fed by the video
// decoder, mixer (12) placing the scaler's picture, outputs 15 and 19.
// Every write is retrying; the first failing step ends the set-up.
#pragma once

#include "rmdef.h"
#include "rua.h"

RMstatus SetUpScaler(struct RUA* rua);   // steps 1-7
RMstatus SetUpMixer(struct RUA* rua);    // steps 8-13
RMstatus SetUpOutputs(struct RUA* rua);  // steps 14-20
// The scaler's source back to 0; its result does not change the clean-up.
void ClearScalerSource(struct RUA* rua);
