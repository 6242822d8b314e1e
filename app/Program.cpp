#include "app/Program.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "app/EffectFiles.h"
#include "app/Environment.h"
#include "app/InputGate.h"
#include "app/Inspector.h"
#include "maths/Numeric.h"
#include "platform/GlfwInput.h"
#include "platform/GlfwWindow.h"
#include "platform/InotifyFolderWatcher.h"

namespace {

constexpr char kEffectFolder[] = "Modeles/Effets";  // below the current folder, as the pictures

int reportNoWindow(const std::string& reason) {
  std::fprintf(stderr, "Test Particules: cannot open the window: %s\n", reason.c_str());
  return 1;
}

// Flushed at once: whoever edits an effect file is watching for the line.
void say(std::FILE* stream, const std::string& line) {
  std::fprintf(stream, "Test Particules: %s\n", line.c_str());
  std::fflush(stream);
}

// Once, at start-up: the program goes on without those pictures, so the user should know.
void reportPictureFailures(const TEffets& effets) {
  for (const PictureFailure& failure : effets.PictureFailures) {
    std::fprintf(stderr, "Test Particules: %s: %s\n", failure.File.c_str(), failure.Reason.c_str());
  }
}

}  // namespace

// Escape is a hold counter of exactly 1, read only when the window is still open, so a
// held Escape ends the run once, at the pass in which it went down.
void RunLoop(TInputs& inputs, TOGL& scene) {
  constexpr int32_t kEscape = 28;
  for (;;) {
    inputs.Update();
    scene.Frame();
    if (inputs.Quit == 1) break;
    if (inputs.Clavier->KeyState(kEscape) == 1) break;
  }
}

// Without a display or GL the window cannot open; GL calls would then run with no current
// context, so the run stops before any GL or GLUT call instead of going on.
int RunTestParticules(const ProgramOptions& options) {
  if (options.Seed) {
    RandomSeed = *options.Seed;
  } else {
    SeedRandom();
  }
  GlfwSession glfw;
  if (!glfw.ok()) return reportNoWindow(glfw.Error());
  GlfwWindow window;
  GlfwKeyboard keyboard(window);
  GlfwMouse mouse(window);
  GlfwClock clock;
  // The scene reads the keyboard and mouse through the inspector's gates.
  GatedKeyboard gatedKeyboard(keyboard);
  GatedMouse gatedMouse(mouse);
  auto inputs = std::make_unique<TInputs>(gatedKeyboard, gatedMouse);
  auto scene = TOGL::Create(window, *inputs, clock);
  if (!scene) return reportNoWindow(window.Error());
  reportPictureFailures(*scene->Effets);
  InotifyFolderWatcher watcher(kEffectFolder, clock);
  EffectFiles files(
      kEffectFolder, watcher, [](const std::string& line) { say(stderr, line); },
      [](const std::string& line) { say(stdout, line); }, &clock,
      EffectFiles::kTextureWorkPerFrame);
  scene->Files = &files;
  Inspector panel(window.Handle(), gatedMouse, gatedKeyboard);
  scene->Panel = &panel;
  RunLoop(*inputs, *scene);
  // Everything the user asked for is on disk by now: a save of the panel, a screenshot and its
  // text are written within their frame, and a picture read under way only reads. Freeing a
  // gigabyte of pictures and textures one by one and taking the GL driver down was most of the
  // time Escape took: the process ends at once, with what it printed flushed, and the system
  // takes its memory, its window and its connection back as it ends.
  std::fflush(nullptr);
  std::_Exit(0);
}

int RunWithArguments(int argc, char** argv) {
  const std::vector<std::string> words(argv + 1, argv + argc);
  ProgramOptions options;
  std::string error;
  if (!ParseProgramOptions(words, options, error)) {
    std::fprintf(stderr, "Test Particules: %s\n", error.c_str());
    return 2;
  }
  if (options.Help) {
    std::fputs(ProgramUsage().c_str(), stdout);
    return 0;
  }
  return RunTestParticules(options);
}

int RunReportingErrors(const std::function<int()>& run) {
  try {
    return run();
  } catch (const std::exception& error) {
    std::fprintf(stderr, "Test Particules: %s\n", error.what());
  } catch (...) {
    std::fprintf(stderr, "Test Particules: stopped by an unknown error\n");
  }
  return 1;
}
