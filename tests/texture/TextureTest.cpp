/*
 * Checks TGLTexture from file bytes to finished pixel buffer: which reader a file name selects,
 * what a failed load leaves behind, how large a picture may be, and how the in-place pixel helpers
 * rearrange the buffer. Pictures are built in memory by the encoders and reach the object either
 * through a temporary folder and LoadImage or straight through a Decode method. Several tests use
 * one object again after a failure, because state left over from the earlier picture is what they
 * look for. No GL context is created here, so nothing calls GenTexture and the tests end at Data.
 */
#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <filesystem>

#include "tests/texture/Support.h"
#include "tools/encoders/Encoders.h"

namespace {

// Pixel i is (i, i + 100, i + 200, i + 50), so pixel 4 is (4, 104, 204, 54). No two pixels or
// channels match in the small counts used here, which makes a moved pixel or a swapped channel
// show.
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
    // Refers to one of the two files built above, which outlive the table, so the rows copy no
    // bytes.
    const Bytes& content;
    bool loads;
  };
  // The PNG bytes named c.jpeg, e.tga or d.png.txt must fail: the last extension of the name
  // decides, not the content. In folder.png/picture the dot belongs to the folder, so the file
  // itself has no extension.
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
  // Relies on the loop above, whose row folder.png/picture made folder.png a folder.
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

// The header of a small PNG made to claim another size (its CRC made again).
Bytes pngClaiming(uint32_t width, uint32_t height) {
  PngFields png;
  png.width = png.height = 1;
  png.colourType = PNG_COLOR_TYPE_RGB;
  png.rows = {{1, 2, 3}};
  Bytes file = EncodePng(png);
  // Width sits at offset 16 and height at 20, after the 8-byte signature and the chunk's 4-byte
  // length and 4-byte type. PNG numbers are big-endian: 16384 is written as 00 00 40 00.
  for (int b = 0; b < 4; ++b) {
    file[16 + b] = (width >> (24 - 8 * b)) & 0xFF;
    file[20 + b] = (height >> (24 - 8 * b)) & 0xFF;
  }
  // Computed after the size is patched, since it covers those bytes: 4 of type and 13 of data.
  // With the old CRC the file could be refused as corrupt before its size was ever judged.
  const uLong crc = crc32(0, file.data() + 12, 17);  // IHDR's type and data
  for (int b = 0; b < 4; ++b) file[29 + b] = (crc >> (24 - 8 * b)) & 0xFF;
  return file;
}

// Whatever failed and wherever, the object is left as a new one (no size that particles
// would be drawn at, no pixels), and the reader says why in words.
TEST(TextureObject, FailedLoadsLeaveTheObjectAsNewAndSayWhy) {
  TempDir dir;
  PngFields png;
  png.width = png.height = 64;
  png.colourType = PNG_COLOR_TYPE_RGB;
  png.rows.assign(64, Bytes(64 * 3, 90));
  const Bytes goodPng = EncodePng(png);
  BmpFields bmp;
  bmp.width = bmp.height = 1;
  // The picture loaded before each failure carries a palette in its file, so the Palette
  // comparison below covers that case too.
  bmp.bits = 8;
  bmp.palette = {{1, 2, 3, 0}, {4, 5, 6, 0}};
  bmp.coloursUsed = 2;
  bmp.rows = {{1}};
  const std::string goodBmp = dir.Write("good.bmp", EncodeBmp(bmp));
  std::filesystem::create_directory(dir.path() / "folder.png");
  struct Case {
    std::string name;
    Bytes content;  // not written when empty and named missing
    const char* reason;
  };
  const Case cases[] = {
      {"missing.png", {}, "no such file"},
      {"folder.png", {}, "a folder, not a file"},
      {"empty.png", {}, "empty file"},
      {"text.png", {'t', 'e', 'x', 't', '.', '.', '.', '.'}, "not a PNG file"},
      {"half.png", Bytes(goodPng.begin(), goodPng.begin() + goodPng.size() / 2), "ends early"},
      {"huge.png", pngClaiming(16384, 16384), "16384 x 16384 pixels, more than the 16777216"},
      {"cut.tga", TgaLoadingAsIs(2, 2, numbered(4)), "ends before its last pixel"},
      {"text.bmp", {'t', 'e', 'x', 't'}, "not a BMP file"},
      {"text.jpg", {'t', 'e', 'x', 't'}, "not a JPEG file"},
      {"picture.gif", goodPng, "not a .bmp, .jpg, .png or .tga file name"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Stands for rows that write nothing: missing.png stays absent and folder.png is the folder
    // made above. The other rows replace the path with that of the file they write.
    std::string path = (dir.path() / c.name).string();
    if (c.name == "empty.png") dir.Write(c.name, {});
    if (!c.content.empty()) {
      Bytes content = c.content;
      // The table holds this file whole; dropping one byte here leaves its last pixel incomplete.
      if (c.name == "cut.tga") content.pop_back();
      path = dir.Write(c.name, content);
    }
    TGLTexture t(goodBmp);
    // Without a picture loaded first, the checks for zero sizes and null pointers would pass on an
    // object that was never filled.
    ASSERT_NE(t.Data, nullptr);
    EXPECT_FALSE(t.LoadImage(path));
    EXPECT_EQ(t.Width, 0);
    EXPECT_EQ(t.Height, 0);
    EXPECT_EQ(t.BitCount, 0);
    EXPECT_EQ(t.ImageSize, 0);
    EXPECT_EQ(t.Data, nullptr);
    EXPECT_EQ(t.Pixels, nullptr);
    EXPECT_EQ(t.Palette, TGLTexture().Palette);
    EXPECT_NE(t.FailureReason().find(c.reason), std::string::npos) << t.FailureReason();
    // A failure must not block the next load, and a success must clear the earlier reason.
    EXPECT_TRUE(t.LoadImage(goodBmp));
    EXPECT_EQ(t.FailureReason(), "");
  }
}

// The limit is on the pixel count: a long thin picture loads, whatever its longest side, and
// a header asking for more than the limit is refused for its size, before its data is read.
TEST(TextureObject, PixelCountIsLimitedNotTheSides) {
  // 20000 x 8 is only 160,000 pixels, far under the limit of 16,777,216 although one side is very
  // long.
  Bytes strip;
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 20000; ++x) strip.insert(strip.end(), {uint8_t(x), uint8_t(y * 30), 7});
  }
  TGLTexture t;
  ASSERT_TRUE(t.DecodeJPG(EncodeJpeg(20000, 8, 3, strip))) << t.FailureReason();
  EXPECT_EQ(t.Width, 20000);
  EXPECT_EQ(t.Height, 8);

  TgaFields tga;
  tga.bits = 32;
  tga.width = 65535;
  // The rows lie close to the limit: 4097 x 4096 is 16,781,312, just over, and 65535 x 257 is
  // 16,842,495. 65535 x 256 is 16,776,960, just under, so that header passes the size check and
  // fails on its absent pixels instead. The comma expressions set the height right before
  // encoding, and braces evaluate in order, so each row gets its own.
  const struct {
    const char* what;
    bool (TGLTexture::*decode)(std::span<const uint8_t>);
    Bytes file;
    const char* reason;
  } cases[] = {
      {"PNG of 16384 x 16384", &TGLTexture::DecodePNG, pngClaiming(16384, 16384),
       "more than the 16777216 allowed"},
      {"PNG of 4097 x 4096", &TGLTexture::DecodePNG, pngClaiming(4097, 4096),
       "more than the 16777216 allowed"},
      {"TGA of 65535 x 257", &TGLTexture::DecodeTGA, (tga.height = 257, EncodeTga(tga)),
       "more than the 16777216 allowed"},
      {"TGA of 65535 x 256 without its pixels", &TGLTexture::DecodeTGA,
       (tga.height = 256, EncodeTga(tga)), "ends before its last pixel"},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE((t.*c.decode)(c.file)) << c.what;
    EXPECT_NE(t.FailureReason().find(c.reason), std::string::npos)
        << c.what << ": " << t.FailureReason();
  }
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
    // This TGA form loads in the order given, so the flip is the only thing that moves pixels.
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
  // Pixel 4 began as (4, 104, 204, 54); only its first and third channels trade places.
  EXPECT_EQ(BufferOf(t)[4], (Rgba{204, 104, 4, 54}));
  t.FillAlpha();
  EXPECT_EQ(BufferOf(t)[5], (Rgba{205, 105, 5, 255}));
  // Two rows of three BGR pixels, each row followed by 3 bytes of padding.
  const uint8_t source[] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  0, 0, 0,
                            11, 12, 13, 14, 15, 16, 17, 18, 19, 0, 0, 0};
  // Three pixels take 9 bytes and the 3 of padding make a row of 12, so the second row starts at
  // 11. If the padding were not skipped, pixel 3 would come out black. The last argument asks for
  // blue and red to be swapped: 1, 2, 3 becomes (3, 2, 1, 255).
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
  // The fields now claim 3 x 1000 pixels, 12,000 bytes, over a buffer of 24.
  t.SwapRB();
  t.FillAlpha();
  EXPECT_FALSE(t.FlipBoth());
  t.FreePixels();
  EXPECT_EQ(t.Data, nullptr);
  EXPECT_EQ(t.Pixels, nullptr);
}

}  // namespace
