#include <gtest/gtest.h>
#include <png.h>

#include "tests/texture/Encoders.h"
#include "tests/texture/Support.h"

namespace {

Picture numbered(int count) {
  Picture p;
  for (int i = 0; i < count; ++i)
    p.push_back({uint8_t(i), uint8_t(i + 100), uint8_t(i + 200), uint8_t(i + 50)});
  return p;
}

TEST(TextureObject, StartsEmptyWithItsDefaults) {
  TGLTexture t;
  EXPECT_EQ(t.Width, 0);
  EXPECT_EQ(t.Data, nullptr);
  EXPECT_EQ(t.Pixels, nullptr);
  EXPECT_EQ(t.TextureID, 0u);
  EXPECT_EQ(t.MinFilter, GL_LINEAR);
  EXPECT_EQ(t.WrapT, GL_REPEAT);
  EXPECT_TRUE(t.PNGLoaded);
  for (uint8_t b : t.Palette) EXPECT_EQ(b, 0);
}

TEST(TextureObject, ExtensionChoosesTheReaderInAnyCase) {
  PngFields png;
  png.width = 2;
  png.height = 1;
  png.colourType = PNG_COLOR_TYPE_RGB;
  png.rows = {{1, 2, 3, 4, 5, 6}};
  const Bytes pngFile = EncodePng(png);
  const Bytes tgaFile = TgaLoadingAsIs(1, 1, numbered(1));
  TempDir dir;
  struct Case {
    std::string name;
    const Bytes& content;
    bool loads;
  };
  const Case cases[] = {
      {"a.png", pngFile, true},        {"A.PNG", pngFile, true},
      {"b.Tga", tgaFile, true},        {"c.jpeg", pngFile, false},
      {"noextension", pngFile, false}, {"folder.png/picture", pngFile, false},
      {"d.png.txt", pngFile, false},   {"e.tga", pngFile, false},  // a reader that fails
  };
  for (const Case& c : cases) {
    TGLTexture t(dir.Write(c.name, c.content));
    EXPECT_EQ(t.Data != nullptr, c.loads) << c.name;
  }
  TGLTexture t;
  EXPECT_FALSE(t.LoadImage((dir.path() / "missing.png").string()));
  EXPECT_FALSE(t.LoadImage((dir.path() / "folder.png").string()));  // a folder is no file
}

TEST(TextureObject, FailedReloadLeavesNoPicture) {
  TempDir dir;
  TGLTexture t(dir.Write("a.tga", TgaLoadingAsIs(2, 2, numbered(4))));
  ASSERT_NE(t.Data, nullptr);
  EXPECT_FALSE(t.LoadImage(dir.Write("b.tga", Bytes{1, 2, 3})));
  EXPECT_EQ(t.Data, nullptr);
  EXPECT_EQ(t.Pixels, nullptr);
}

TEST(PixelHelpers, FlipsMoveWholePixelsAndKeepTheMiddle) {
  struct Case {
    int width, height;
    bool (TGLTexture::*flip)();
    Picture expected;
  };
  const Picture p6 = numbered(6);
  const Case cases[] = {
      {2, 3, &TGLTexture::FlipVertical, {p6[4], p6[5], p6[2], p6[3], p6[0], p6[1]}},
      {3, 2, &TGLTexture::FlipHorizontal, {p6[2], p6[1], p6[0], p6[5], p6[4], p6[3]}},
      {3, 2, &TGLTexture::FlipBoth, {p6[5], p6[4], p6[3], p6[2], p6[1], p6[0]}},
      {3, 1, &TGLTexture::FlipVertical, {p6[0], p6[1], p6[2]}},
      {1, 3, &TGLTexture::FlipHorizontal, {p6[0], p6[1], p6[2]}},
  };
  for (const Case& c : cases) {
    TGLTexture t;
    ASSERT_TRUE(t.DecodeTGA(TgaLoadingAsIs(c.width, c.height, numbered(c.width * c.height))));
    EXPECT_TRUE((t.*c.flip)());
    EXPECT_EQ(BufferOf(t), c.expected) << c.width << "x" << c.height;
  }
  TGLTexture empty;
  EXPECT_FALSE(empty.FlipBoth());
  EXPECT_FALSE(empty.FlipVertical());
  EXPECT_FALSE(empty.FlipHorizontal());
}

TEST(PixelHelpers, ChannelHelpersWorkInPlace) {
  TGLTexture t;
  ASSERT_TRUE(t.DecodeTGA(TgaLoadingAsIs(3, 2, numbered(6))));
  t.SwapRB();
  EXPECT_EQ(BufferOf(t)[4], (Rgba{204, 104, 4, 54}));
  t.FillAlpha();
  EXPECT_EQ(BufferOf(t)[5], (Rgba{205, 105, 5, 255}));
  // Two rows of three BGR pixels, each row followed by 3 bytes of padding.
  const uint8_t source[] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  0, 0, 0,
                            11, 12, 13, 14, 15, 16, 17, 18, 19, 0, 0, 0};
  t.Expand24To32(source, 3, true);
  EXPECT_EQ(BufferOf(t), (Picture{{3, 2, 1, 255},
                                  {6, 5, 4, 255},
                                  {9, 8, 7, 255},
                                  {13, 12, 11, 255},
                                  {16, 15, 14, 255},
                                  {19, 18, 17, 255}}));
  t.Expand24To32(source, 3, false);
  EXPECT_EQ(BufferOf(t)[3], (Rgba{11, 12, 13, 255}));
  // Fields changed past the buffer: the helpers touch nothing rather than run off its end.
  t.Height = 1000;
  t.SwapRB();
  t.FillAlpha();
  EXPECT_FALSE(t.FlipBoth());
  t.FreePixels();
  EXPECT_EQ(t.Data, nullptr);
  EXPECT_EQ(t.Pixels, nullptr);
}

}  // namespace
