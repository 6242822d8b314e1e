// The program entry: start-up, the frame loop and shutdown.
#pragma once

#include <functional>

#include "app/OGL.h"
#include "app/Options.h"
#include "input/Inputs.h"

// One polling loop with no pacing: poll, draw, then the two ways out. The frame of the pass
// in which the window closed or Escape went down is still drawn.
void RunLoop(TInputs& inputs, TOGL& scene);

// The whole run on the GLFW host. Returns 1 when the window cannot be opened (one line on
// stderr says why); once the loop ends, ends the process at once with status 0, what it
// printed flushed.
int RunTestParticules(const ProgramOptions& options = {});

// The command line first: --help prints the usage (status 0), a bad option one line on
// stderr (status 2); otherwise the run, as RunTestParticules.
int RunWithArguments(int argc, char** argv);

// Runs the program and turns anything that escapes it (a picture whose compressed data is
// damaged, memory exhaustion while a texture loads) into one line on stderr and status 1,
// instead of an abort with no word of what went wrong.
int RunReportingErrors(const std::function<int()>& run);
