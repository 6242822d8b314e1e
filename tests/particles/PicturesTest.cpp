// The committed particle pictures, read with the program's own loader: the sizes the
// effects were tuned for, edges that never show, white glyphs for tinting, a blue ball.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "texture/TGLTexture.h"

namespace {

struct Expected {
  std::string name;
  int width, height;
  enum { White, Blue } colour;
};

const Expected kPictures[] = {
    {"0.png", 96, 128, Expected::White},         {"1.png", 96, 128, Expected::White},
    {"2.png", 96, 128, Expected::White},         {"3.png", 96, 128, Expected::White},
    {"4.png", 96, 128, Expected::White},         {"5.png", 96, 128, Expected::White},
    {"6.png", 96, 128, Expected::White},         {"7.png", 96, 128, Expected::White},
    {"8.png", 96, 128, Expected::White},         {"9.png", 96, 128, Expected::White},
    {"rate.png", 336, 128, Expected::White},     {"boulebleue1.png", 512, 512, Expected::Blue},
    {"lumiere1.png", 256, 256, Expected::White}, {"clign.png", 256, 256, Expected::White},
    {"lueur2.png", 160, 160, Expected::White},
};

TEST(ParticlePictures, HaveTheirSizesTransparentEdgesAndTheirColours) {
  for (const Expected& e : kPictures) {
    SCOPED_TRACE(e.name);
    TGLTexture picture("Modeles/Particules/" + e.name);
    // An ASSERT leaves the whole test, so later pictures go unchecked. It must come before the
    // pixel loop, which reads through Data.
    ASSERT_NE(picture.Data, nullptr);
    // The loops index by the expected size, so a mismatch has to stop the test before they could
    // read the wrong pixels.
    ASSERT_EQ(picture.Width, e.width);
    ASSERT_EQ(picture.Height, e.height);
    int edgeAlpha = 0, opaque = 0, offColour = 0;
    for (int y = 0; y < e.height; ++y) {
      for (int x = 0; x < e.width; ++x) {
        const uint8_t* p = picture.Data + (static_cast<size_t>(y) * e.width + x) * 4;
        const bool edge = x == 0 || y == 0 || x == e.width - 1 || y == e.height - 1;
        // The maximum lets a single visible border pixel fail the picture. It is taken before the
        // skip below, which would otherwise hide faint border pixels.
        if (edge) edgeAlpha = std::max<int>(edgeAlpha, p[3]);
        // Pixels less than about half opaque count neither towards the shape nor towards its
        // colour, so soft outlines may hold other colours.
        if (p[3] < 128) continue;
        ++opaque;
        // White must be exact. Blue needs a full blue channel strictly above the other two, so a
        // white pixel fails it.
        const bool ok = e.colour == Expected::White ? p[0] == 255 && p[1] == 255 && p[2] == 255
                                                    : p[2] == 255 && p[2] > p[0] && p[2] > p[1];
        if (!ok) ++offColour;
      }
    }
    EXPECT_EQ(edgeAlpha, 0) << "the quad's border would show";
    // At least 2% of the area: a 96 x 128 digit needs more than 245 such pixels.
    EXPECT_GT(opaque, e.width * e.height / 50) << "a shape, not a haze";
    EXPECT_EQ(offColour, 0);
  }
}

}  // namespace
