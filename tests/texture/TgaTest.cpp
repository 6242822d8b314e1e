/*
 * Checks the TGA reader by storing a known picture in the file layouts it accepts and comparing
 * the decoded buffer with that picture mirrored left to right. makePicture gives the pixels,
 * makeTga orders them as the descriptor demands, and EncodeTga turns the fields into bytes. The
 * refusal test starts from the same valid fields and spoils them one way at a time.
 */
#include <gtest/gtest.h>

#include "tests/texture/Support.h"
#include "tools/encoders/Encoders.h"

namespace {

// These descriptor bits say that the stored pixels start at the right edge and at the top row;
// with both clear the file starts at the bottom left.
constexpr uint8_t kRightOrigin = 0x10;
constexpr uint8_t kTopOrigin = 0x20;

// A picture of distinct colours with its own alpha, top row first.
Picture makePicture(int width, int height) {
  Picture p;
  // Each channel wraps at 256, so the pixels are distinct for the first 256 and then repeat. In
  // the 300 x 90 picture a row is no multiple of 256, so neighbouring rows still differ.
  for (int i = 0; i < width * height; ++i) {
    p.push_back(
        {uint8_t(i * 30 + 5), uint8_t(200 - i * 11), uint8_t(i * 3 + 60), uint8_t(i * 17 + 1)});
  }
  return p;
}

// The picture as a file starting from the corner the descriptor names.
TgaFields makeTga(const Picture& picture, int width, int height, uint8_t bits, uint8_t descriptor) {
  TgaFields s;
  s.width = static_cast<uint16_t>(width);
  s.height = static_cast<uint16_t>(height);
  s.bits = bits;
  s.descriptor = descriptor;
  for (int r = 0; r < height; ++r) {
    // Turns the file's row r into the picture's row y. For 3 x 2 with descriptor 0, the first
    // stored row is picture row 1, so the first pixel written is picture[3].
    const int y = (descriptor & kTopOrigin) ? r : height - 1 - r;
    for (int k = 0; k < width; ++k) {
      const int x = (descriptor & kRightOrigin) ? width - 1 - k : k;
      const Rgba& p = picture[y * width + x];
      for (size_t c : {2, 1, 0}) s.pixels.push_back(p[c]);  // blue, green, red
      if (bits == 32) s.pixels.push_back(p[3]);
    }
  }
  return s;
}

// A 24-bit file stores no alpha and the reader fills in 255, so the expected picture needs the
// same.
Picture opaque(Picture p) {
  for (Rgba& px : p) px[3] = 255;
  return p;
}

TEST(TgaReader, PicturesEndTopRowFirstMirroredInRgbOrder) {
  const Picture picture = makePicture(3, 2);
  for (uint8_t bits : {24, 32}) {
    TGLTexture t;
    ASSERT_TRUE(t.DecodeTGA(EncodeTga(makeTga(picture, 3, 2, bits, 0))));
    EXPECT_EQ(t.BitCount, bits);  // the file's depth stays
    // Counts bytes at the file's depth: 18 for 24 bits and 24 for 32, while the buffer takes 24
    // bytes for both.
    EXPECT_EQ(t.ImageSize, 3 * 2 * bits / 8);
    EXPECT_EQ(BufferOf(t), Mirrored(bits == 32 ? picture : opaque(picture), 3, 2)) << int(bits);
  }
}

TEST(TgaReader, EveryOriginGivesTheSameBuffer) {
  const Picture picture = makePicture(5, 3);
  for (uint8_t bits : {24, 32}) {
    // Adding 0 turns the uint8_t constants into int; the braced list needs a single type to be
    // deduced.
    for (int corner : {0, kTopOrigin + 0, kRightOrigin + 0, kTopOrigin | kRightOrigin}) {
      TGLTexture t;
      ASSERT_TRUE(
          t.DecodeTGA(EncodeTga(makeTga(picture, 5, 3, bits, static_cast<uint8_t>(corner)))));
      EXPECT_EQ(BufferOf(t), Mirrored(bits == 32 ? picture : opaque(picture), 5, 3))
          << int(bits) << " bits, descriptor " << corner;
    }
  }
}

TEST(TgaReader, ImageIdIsSkipped) {
  const Picture picture = makePicture(2, 2);
  TgaFields s = makeTga(picture, 2, 2, 24, 0);
  s.id = "made by the test";
  TGLTexture t;
  ASSERT_TRUE(t.DecodeTGA(EncodeTga(s)));
  EXPECT_EQ(BufferOf(t), Mirrored(opaque(picture), 2, 2));
}

// A file is read a block of rows at a time: a picture of several blocks loads from its file
// as from memory, and a file one byte short is refused.
TEST(TgaReader, FilesOfManyBlocksLoadAsFromMemory) {
  TempDir dir;
  for (uint8_t bits : {uint8_t{24}, uint8_t{32}}) {
    const Picture picture = makePicture(300, 90);  // 300 rows of 1,200 bytes at 32 bits
    const Bytes file = EncodeTga(makeTga(picture, 300, 90, bits, kRightOrigin));
    TGLTexture fromFile, fromMemory;
    ASSERT_TRUE(fromFile.LoadImage(dir.Write("a.tga", file))) << fromFile.FailureReason();
    ASSERT_TRUE(fromMemory.DecodeTGA(file));
    EXPECT_EQ(BufferOf(fromFile), BufferOf(fromMemory)) << int{bits};
    EXPECT_FALSE(fromFile.LoadImage(dir.Write("cut.tga", Bytes(file.begin(), file.end() - 1))));
    EXPECT_EQ(fromFile.FailureReason(), "the file ends before its last pixel");
  }
}

TEST(TgaReader, RefusesWhatItCannotReadWhole) {
  struct Case {
    const char* what;
    void (*change)(TgaFields&);
  };
  const Case cases[] = {
      {"run-length type 10", [](TgaFields& s) { s.imageType = 10; }},
      {"colour-mapped type 1", [](TgaFields& s) { s.imageType = 1; }},
      {"colour map present", [](TgaFields& s) { s.colourMapType = 1; }},
      {"16 bits", [](TgaFields& s) { s.bits = 16; }},
      {"width 0",
       [](TgaFields& s) {
         s.width = 0;
         // Cleared so that the data agrees with the header and the zero side is the only thing
         // wrong.
         s.pixels.clear();
       }},
      {"height 0",
       [](TgaFields& s) {
         s.height = 0;
         s.pixels.clear();
       }},
      {"last pixel short", [](TgaFields& s) { s.pixels.pop_back(); }},
      {"an ID and no pixels",
       [](TgaFields& s) {
         // The 200 bytes of ID exceed the 18 the pixels need, so a length check that left the ID
         // out would accept this file.
         s.id = std::string(200, 'x');
         s.pixels.clear();
       }},
      {"largest sides, no data", [](TgaFields& s) { s.width = s.height = 65535; }},
  };
  for (const Case& c : cases) {
    TgaFields s = makeTga(makePicture(3, 2), 3, 2, 24, 0);
    c.change(s);
    TGLTexture t;
    EXPECT_FALSE(t.DecodeTGA(EncodeTga(s))) << c.what;
    EXPECT_EQ(t.Data, nullptr) << c.what;
  }
}

}  // namespace
