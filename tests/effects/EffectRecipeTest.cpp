// Effects read from files, spawned by the manager on a real GL context with the committed
// pictures: the example files make exactly the particles of the built-in recipes.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "effects/EffectRecipe.h"
#include "maths/Numeric.h"
#include "particles/Effets.h"
#include "platform/HeadlessGl.h"
#include "services/Clock.h"

namespace {

using Fields = std::vector<std::pair<std::string, std::string>>;  // name, exact value

// Members are destroyed in reverse order of declaration, so the manager goes before the clock it
// was given and before the GL context. Keep gl_ declared ahead of effets_.
class EffectRecipeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure here leaves SetUp before the manager is built, and gtest then skips the test
    // body, so effets_ is not used while null.
    ASSERT_TRUE(gl_.ok()) << gl_.error();
    effets_ = std::make_unique<TEffets>(clock_);
  }

  EffectDescription load(const std::string& path) {
    EffectDescription description;
    EffectFileError error;
    // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and do not
    // compile in a function that returns one.
    EXPECT_TRUE(LoadEffectFile(path, description, error)) << error.Describe();
    return description;
  }

  // Every field of every particle spawned, in chain order.
  std::vector<Fields> spawned(const std::function<void()>& spawn) {
    // Nothing is cleared between runs, so the count held beforehand marks where the new particles
    // begin: with 123 held, a second burst is read from index 123 to 245. This needs new particles
    // to join at the end of the chain.
    const int32_t before = effets_->Held();
    spawn();
    std::vector<Fields> all;
    for (int32_t i = before; i < effets_->Held(); ++i) {
      all.push_back(fieldsOf(effets_->ReadOne(i)));
    }
    return all;
  }

  // Each field as its exact bits, so that a last-bit difference shows.
  static Fields fieldsOf(const ParticleReading& p) {
    Fields fields;
    const auto add = [&fields](const char* name, const auto& value) {
      // Two digits a byte and the closing null: an 8-byte value takes 17 characters. Each snprintf
      // below writes two digits and a null, which the next one overwrites.
      char hex[2 * sizeof value + 1] = {};
      unsigned char bytes[sizeof value];
      std::memcpy(bytes, &value, sizeof value);
      for (size_t k = 0; k < sizeof value; ++k) std::snprintf(hex + 2 * k, 3, "%02x", bytes[k]);
      // An extended value carries six bytes of padding that mean nothing.
      const size_t shown =
          std::is_same_v<std::decay_t<decltype(value)>, long double> ? 20 : sizeof hex - 1;
      // The decimal in brackets is rounded and only helps to read a failure; the hex digits tell
      // close values apart.
      fields.emplace_back(
          name, std::string(hex, shown) + " (" + std::to_string(static_cast<double>(value)) + ")");
    };
    const auto vec = [&](const std::string& name, const TVecteur& v) {
      add((name + ".X").c_str(), v.X), add((name + ".Y").c_str(), v.Y),
          add((name + ".Z").c_str(), v.Z);
    };
    add("Kind", p.Kind), add("Width", p.Width), add("Height", p.Height);
    add("SpinAngle", p.SpinAngle), add("SpinStep", p.SpinStep), add("Alpha", p.Alpha);
    add("MaxAlpha", p.MaxAlpha), add("ShiftX", p.ShiftX), add("ShiftY", p.ShiftY);
    vec("Position", p.Position), vec("OrbitOffset", p.OrbitOffset);
    vec("Velocity", p.Velocity), vec("Acceleration", p.Acceleration);
    for (size_t k = 0; k < 4; ++k)
      vec("CornerColours[" + std::to_string(k) + "]", p.CornerColours[k]);
    add("Lifetime", p.Lifetime), add("FadeIn", p.FadeIn), add("FadeOut", p.FadeOut);
    // Compared by address, so both ways of spawning must share one loaded picture, not equal
    // copies.
    add("StartDelay", p.StartDelay), add("Texture", reinterpret_cast<uintptr_t>(p.Texture));
    add("Billboard", p.Billboard), add("Debug", p.Debug), add("Waiting", p.Waiting);
    return fields;
  }

  HeadlessGl gl_{64, 64};
  // Never advanced here, so both spawns of a pair see the same time.
  ManualClock clock_{0};
  std::unique_ptr<TEffets> effets_;
};

TEST_F(EffectRecipeTest, ExampleFilesMakeTheParticlesOfTheBuiltInRecipes) {
  const TVecteur at = VecMake(1, -2, 0.5L);
  const struct {
    const char* file;
    std::function<void(TEffets&)> builtIn;
    size_t particles;
  } cases[] = {
      {"Modeles/Effets/examples/burst.toml", [&](TEffets& e) { e.SpawnBurst(at); }, 123},
      {"Modeles/Effets/examples/sparkle.toml", [&](TEffets& e) { e.SpawnSparkle(at); }, 106},
  };
  for (const auto& c : cases) {
    const EffectDescription described = load(c.file);
    // The last seed is above 2147483647, the largest signed 32-bit value, so it needs the full
    // unsigned range.
    for (uint32_t seed : {1u, 2024u, 4000000000u}) {
      for (uint8_t debug : {0, 1}) {
        effets_->SetDebug(debug);
        RandomSeed = seed;
        const auto expected = spawned([&] { c.builtIn(*effets_); });
        // Where the generator stands after the built-in recipe; an extra draw at the very end of
        // the other spawn would change no particle and show only here.
        const uint32_t after = RandomSeed;
        RandomSeed = seed;
        const auto actual = spawned([&] { SpawnEffect(*effets_, described, at); });
        EXPECT_EQ(RandomSeed, after) << c.file << ": the same number of draws";
        ASSERT_EQ(expected.size(), c.particles) << c.file;
        // Fatal, since the loops below index expected by the size of actual.
        ASSERT_EQ(actual.size(), expected.size()) << c.file;
        for (size_t i = 0; i < actual.size(); ++i) {
          for (size_t f = 0; f < actual[i].size(); ++f) {
            EXPECT_EQ(actual[i][f], expected[i][f])
                << c.file << " seed " << seed << " debug " << int{debug} << " particle " << i;
          }
        }
      }
    }
  }
}

}  // namespace
