// The GL blend function of each blend a particle can be drawn with: the drawing pass sets it,
// and the benchmark's reference sets it the same way.
#pragma once

#include "particles/Particule.h"

void SetBlendFunction(ParticleBlend Blend);
