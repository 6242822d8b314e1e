// An hour of the program's life in a few minutes: eight looping effect files, F5 to F12, held
// at the bound of live particles, on a clock stepped by hand through an hour of simulated time.
// Memory, descriptors and the particle count must stay flat. Not run by default (it is long):
//
//   source scripts/lib/common.sh; start_private_xvfb
//   build/asan/tests/app/app_soak_test --gtest_also_run_disabled_tests
//   stop_xvfb
//
// TP_SOAK_SECONDS sets the simulated time (3600 by default).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/EffectFiles.h"
#include "app/OGL.h"
#include "effects/Emitter.h"
#include "platform/InotifyFolderWatcher.h"
#include "tests/app/SceneRig.h"

namespace {

namespace fs = std::filesystem;

long residentKilobytes() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0;
  long resident = 0;
  statm >> pages >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

long openDescriptors() {
  long count = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd")) ++count;
  return count;
}

class SoakTest : public ::testing::Test, protected SceneRig {
 protected:
  void SetUp() override { OpenScene(); }
};

TEST_F(SoakTest, DISABLED_EightLoopingFilesAtTheBoundForAnHourStayFlat) {
  const char* given = std::getenv("TP_SOAK_SECONDS");
  const double seconds = given ? std::atof(given) : 3600;
  const fs::path folder = fs::temp_directory_path() / ("soak-test-" + std::to_string(getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder);
  for (int key = 5; key <= 12; ++key) {
    std::ofstream(folder / std::string("F").append(std::to_string(key)).append(".toml"))
        << "looping = true\n[[group]]\npicture = \"lueur2.png\"\nsize = { divisor = 90 }\n"
           "lifetime = 4\nvelocity = [{ random = [-5, 6] }, 3, { random = [-5, 6] }]\n"
           "draws = [\"velocity.x\", \"velocity.z\"]\nemit = { rate = "
        << 400 + 100 * key << ", duration = 1 }\n";
  }
  InotifyFolderWatcher watcher(folder.string(), clock);
  EffectFiles files(
      folder.string(), watcher, [](const std::string& line) { ADD_FAILURE() << line; },
      [](const std::string&) {}, &clock);
  scene->Files = &files;
  for (int key = 5; key <= 12; ++key) {
    keyboard.down[vk::kF1 + key - 1] = true;
    frame();
    keyboard.down[vk::kF1 + key - 1] = false;
    frame();
  }
  ASSERT_EQ(scene->Emission->Count(), 8u);

  constexpr double kStep = 0.2;                 // five frames a simulated second
  constexpr double kWarmUp = 300;               // the first five minutes fill the heap
  constexpr double kSample = 300;               // then a look every five minutes
  constexpr long kMostGrowthKilobytes = 16384;  // 16 MiB over the hour, past the warm-up
  long startResident = 0;
  long startDescriptors = 0;
  double nextSample = kWarmUp;
  for (double t = 0; t < seconds; t += kStep) {
    inputs.Update();
    clock.Advance(kStep);
    scene->Frame();
    if (t < nextSample) continue;
    const int32_t alive = scene->Effets->Held();
    EXPECT_LE(alive, Emitters::kMostLive) << "at " << t << " s";
    EXPECT_GE(alive, Emitters::kMostLive * 9 / 10) << "at " << t << " s: held at the bound";
    EXPECT_EQ(scene->Emission->Count(), 8u);
    if (startResident == 0) {
      startResident = residentKilobytes();
      startDescriptors = openDescriptors();
    } else {
      EXPECT_LE(residentKilobytes() - startResident, kMostGrowthKilobytes) << "at " << t << " s";
      EXPECT_EQ(openDescriptors(), startDescriptors) << "at " << t << " s";
    }
    std::printf("soak: %6.0f s, %d particles, %ld kB resident, %ld descriptors\n", t, alive,
                residentKilobytes(), openDescriptors());
    std::fflush(stdout);
    nextSample += kSample;
  }
  scene->Files = nullptr;
  fs::remove_all(folder);
}

}  // namespace
