// The example effect files against the keys whose effects they copy, rendered in the same run
// through the filmstrip: the frames must be the same pixels within rounding (the files'
// particles are drawn in batches, their corners put in world space on the CPU: a channel may
// move by 2, and at most one pixel in 10,000 may cross a quad's edge), so the file format
// cannot drift from the built-in recipes. And the filmstrip's own handling of effect files.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tools/filmstrip/ContactSheet.h"
#include "tools/filmstrip/Filmstrip.h"
#include "tools/filmstrip/Picture.h"

namespace {

Picture renderStrip(const std::vector<std::string>& words) {
  FilmstripOptions options;
  std::string error;
  EXPECT_TRUE(ParseFilmstripArguments(words, options, error)) << error;
  Picture sheet;
  EXPECT_TRUE(RenderFilmstrip(options, sheet, error)) << error;
  return sheet;
}

// The frames and their captions, without the title that names the key or the file.
Picture withoutTitle(Picture sheet) {
  const int rows = std::min(ContactSheetTitleHeight(), sheet.Height);
  std::fill(sheet.Rgba.begin(), sheet.Rgba.begin() + static_cast<ptrdiff_t>(rows) * sheet.Width * 4,
            0);
  return sheet;
}

TEST(EffectFileStripTest, ExampleFilesDrawTheFramesOfTheirKeys) {
  const struct {
    const char* key;
    const char* file;
  } cases[] = {
      {"F3", "Modeles/Effets/examples/burst.toml"},
      {"F4", "Modeles/Effets/examples/sparkle.toml"},
  };
  for (const auto& c : cases) {
    const Picture byKey = withoutTitle(renderStrip({c.key, "--seed", "1"}));
    const Picture byFile = withoutTitle(renderStrip({c.file, "--seed", "1"}));
    ASSERT_TRUE(byKey.Valid()) << c.key;
    const PictureDifference d = ComparePictures(byFile, byKey, 2);
    EXPECT_TRUE(d.SameSize) << c.file;
    EXPECT_LE(d.Differing, d.Pixels / 10000)
        << c.file << " against " << c.key << ": " << d.Differing << " pixels differ, by up to "
        << d.Largest;
  }
}

TEST(EffectFileStripTest, EffectFileIsReadAsTheFirstWordAndAWrongOneIsRefused) {
  FilmstripOptions options;
  std::string error;
  ASSERT_TRUE(ParseFilmstripArguments({"Modeles/Effets/examples/sparkle.toml", "--seed", "7"},
                                      options, error))
      << error;
  EXPECT_EQ(options.EffectFile, "Modeles/Effets/examples/sparkle.toml");
  EXPECT_EQ(options.Seed, 7u);
  EXPECT_EQ(DefaultFilmstripPath(options), "out/filmstrip/sparkle.png");
  EXPECT_FALSE(ParseFilmstripArguments({"burst.toml", "47"}, options, error));
  EXPECT_FALSE(ParseFilmstripArguments({"burst.txt"}, options, error));

  ASSERT_TRUE(ParseFilmstripArguments({"tests/tools/no-such-effect.toml"}, options, error));
  Picture sheet;
  EXPECT_FALSE(RenderFilmstrip(options, sheet, error));
  EXPECT_EQ(error, "tests/tools/no-such-effect.toml: cannot read it (No such file or directory)");
}

}  // namespace
