// The smaller faults a careless or hostile file showed: each message says exactly what is
// wrong, quotes nothing that could turn the line around or hide in it, and no curve takes a
// quad past the widest a file may draw.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "effects/EffectDescription.h"
#include "effects/MessageText.h"
#include "effects/OverLife.h"
#include "particles/Particule.h"
#include "services/Clock.h"

namespace {

constexpr char kGroup[] =
    "[[group]]\ncount = 1\nsize = { divisor = 40, picture = \"lueur2.png\" }\nlifetime = 1\n";

TEST(HostileText, MessagesSayExactlyWhatIsWrong) {
  struct Case {
    const char* what;
    std::string text;
    const char* reason;  // the whole reason after file, line and column
  };
  const Case cases[] = {
      {"a curve stop just over its bound prints the digits",
       std::string(kGroup) + "picture = \"lueur2.png\"\nalpha_over_life = [[0, 1.0000001]]\n",
       "stop 1 of 'alpha_over_life': alpha must be from 0 to 1, not 1.0000001"},
      {"a NUL in a path is named", std::string(kGroup) + "picture = \"dir/a\\u0000b.png\"\n",
       "'picture' holds a NUL character (\\0) after 'dir/a', which no file name can hold"},
      {"the start frame's hint is one it takes",
       std::string(kGroup) + "picture = { file = \"f.png\", columns = 4, rows = 1, fps = 5, "
                             "start_frame = { random = [0, 1] } }\n",
       "'picture.start_frame' = { random = [0, 1] } can only draw frame 0 (high is excluded); "
       "for frame 0 or 1 write { random = [0, 2] }"},
  };
  for (const Case& c : cases) {
    EffectDescription description;
    EffectFileError error;
    ASSERT_FALSE(ReadEffectDescription(c.text, "F5.toml", description, error)) << c.what;
    EXPECT_EQ(error.Reason.rfind(c.reason, 0), 0u) << c.what << ": " << error.Reason;
  }
  EXPECT_EQ(EscapeForMessage("a\u202Eb\u200Bc\uFEFFd\u2066e\xF3\xA0\x80\x81"),
            "a\\u202eb\\u200bc\\ufeffd\\u2066e\\U000e0001");
  EXPECT_EQ(EscapeForMessage("caf\u00e9 \u00bd \u4e2d"), "caf\u00e9 \u00bd \u4e2d")
      << "printing characters stay as they are";
}

// size_over_life = [[0, 1000]] on a quad of 10,000 units: held to 10,000, as the quad itself.
TEST(HostileText, CurvesKeepQuadsWithinTheWidestAFileDraws) {
  ManualClock clock{0};
  TParticule particle(1, clock);
  particle.Width = 10000;
  particle.Height = 20;
  particle.Lifetime = 1;
  LifeChanges changes;
  auto curves = std::make_shared<OverLife>();
  curves->Size = {{0, VecMake(1000, 0, 0)}};
  changes.Curves = curves;
  QuadLook look;
  ApplyLifeLook(changes, particle, look);
  EXPECT_LE(particle.Width * look.SizeScale, kWidestQuad);
  EXPECT_EQ(look.SizeScale, 1);
  particle.Width = particle.Height = 5;
  look = QuadLook{};
  ApplyLifeLook(changes, particle, look);
  EXPECT_EQ(look.SizeScale, 1000) << "a small quad grows as the curve says";
}

}  // namespace
