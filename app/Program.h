// The program entry: start-up, the frame loop and shutdown.
#pragma once

#include "app/OGL.h"
#include "input/Inputs.h"

// One polling loop with no pacing: poll, draw, then the two ways out. The frame of the pass
// in which the window closed or Escape went down is still drawn.
void RunLoop(TInputs& inputs, TOGL& scene);

// The whole run on the GLFW host. Returns the exit status: 0, or 1 when the window cannot
// be opened (one line on stderr says why).
int RunTestParticules();
