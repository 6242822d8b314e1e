/*
 * Builds bitmap files in memory, has TGLTexture decode them and compares the resulting buffer with
 * a picture worked out separately. makeBmp produces the file's fields and the expected picture
 * from the same formulas; a test may alter the fields before EncodeBmp turns them into bytes for
 * DecodeBMP, or for LoadImage by way of a real file. Mirrored puts the expected picture into the
 * order the buffer uses. The later tests cut files short or spoil a field, to fix which damage is
 * tolerated and which is refused.
 */
#include <gtest/gtest.h>

#include <climits>

#include "tests/texture/Support.h"
#include "tools/encoders/Encoders.h"

namespace {

// Fills the low bits with a copy of the high ones so that the range ends stay exact: 31 gives 248
// | 7 = 255, where a plain shift would stop at 248. 1 gives 8.
uint8_t expand5(uint32_t c) {
  return static_cast<uint8_t>(c << 3 | c >> 2);
}
// The same for six bits: 63 gives 252 | 3 = 255, and 1 gives 4.
uint8_t expand6(uint32_t c) {
  return static_cast<uint8_t>(c << 2 | c >> 4);
}

// Plain16 is 5-5-5 without masks in the file; Fields565 has the same pixel size but states its
// masks.
enum class Kind { Indexed4, Indexed8, Plain16, Fields565, True24, True32 };

struct Fixture {
  BmpFields fields;
  Picture picture;  // top row first, as a viewer shows it
};

// A picture of distinct colours that the depth holds exactly, stored bottom row first unless
// topDown.
Fixture makeBmp(Kind kind, int width, int height, bool topDown = false) {
  Fixture f;
  BmpFields& s = f.fields;
  s.width = width;
  // A negative height is how a bitmap says that its rows run from the top down.
  s.height = topDown ? -height : height;
  std::vector<Bytes> rows(height);
  for (int y = 0; y < height; ++y) {
    Bytes& row = rows[y];
    for (int x = 0; x < width; ++x) {
      const int i = y * width + x;
      switch (kind) {
        case Kind::Indexed4: {
          // Two pixels share a byte, the left one in the high half: the first two indices are 3
          // and 8, giving 0x30 and then 0x38. With an odd width the last low half stays 0.
          const int n = (i * 5 + 3) % 16;
          if (x % 2 == 0)
            row.push_back(static_cast<uint8_t>(n << 4));
          else
            row.back() |= n;
          f.picture.push_back({uint8_t(n * 7 + 1), uint8_t(255 - n * 15), uint8_t(n * 16), 255});
          break;
        }
        case Kind::Indexed8: {
          const int n = (i * 53 + 11) % 256;
          row.push_back(static_cast<uint8_t>(n));
          f.picture.push_back({uint8_t(n * 37), uint8_t(255 - n), uint8_t(n), 255});
          break;
        }
        case Kind::Plain16:
        case Kind::Fields565: {
          const bool g6 = kind == Kind::Fields565;
          // Pixel 0 has r = 1, g = 2, b = 3, which packs to 0x0843 as 5-6-5 and to 0x0443 as
          // 5-5-5. The low byte is stored first.
          const uint32_t r = (i * 7 + 1) % 32, g = (i * 11 + 2) % (g6 ? 64 : 32),
                         b = (i * 13 + 3) % 32;
          const uint32_t word = g6 ? r << 11 | g << 5 | b : r << 10 | g << 5 | b;
          row.push_back(word & 0xFF);
          row.push_back(word >> 8);
          f.picture.push_back({expand5(r), g6 ? expand6(g) : expand5(g), expand5(b), 255});
          break;
        }
        case Kind::True24:
        case Kind::True32: {
          const uint8_t r = uint8_t(i * 40 + 10), g = uint8_t(255 - i * 20),
                        b = uint8_t(i * 7 + 100);
          // The file stores blue first, while the expected picture is red first.
          row.insert(row.end(), {b, g, r});
          if (kind == Kind::True32) row.push_back(0x12);  // not alpha: the picture is opaque
          f.picture.push_back({r, g, b, 255});
          break;
        }
      }
    }
  }
  const int entries = kind == Kind::Indexed4 ? 16 : kind == Kind::Indexed8 ? 256 : 0;
  for (int n = 0; n < entries; ++n) {
    // These formulas must match the ones used for the picture above, with red and blue swapped
    // because table entries are blue, green, red, unused. Index 3 at 4 bits is {48, 210, 22, 0}
    // here and {22, 210, 48, 255} in the picture.
    s.palette.push_back(
        entries == 16
            ? std::array<uint8_t, 4>{uint8_t(n * 16), uint8_t(255 - n * 15), uint8_t(n * 7 + 1), 0}
            : std::array<uint8_t, 4>{uint8_t(n), uint8_t(255 - n), uint8_t(n * 37), 0});
  }
  s.bits = kind == Kind::Indexed4   ? 4
           : kind == Kind::Indexed8 ? 8
           : kind == Kind::True24   ? 24
           : kind == Kind::True32   ? 32
                                    : 16;
  if (kind == Kind::Fields565) {
    s.compression = 3;
    s.masks = {0xF800, 0x07E0, 0x001F};
  }
  // The rows were built top first, so a bottom-up file takes them in reverse: with height 3, its
  // first row is rows[2].
  for (int r = 0; r < height; ++r) s.rows.push_back(rows[topDown ? r : height - 1 - r]);
  return f;
}

constexpr Kind kAllKinds[] = {Kind::Indexed4,  Kind::Indexed8, Kind::Plain16,
                              Kind::Fields565, Kind::True24,   Kind::True32};

TEST(BmpReader, EveryDepthConvertsOddWidthsWithRowPaddingIntoTheTurnedPicture) {
  for (Kind kind : kAllKinds) {
    // Rows are padded to a multiple of 4 bytes. At 24 bits these widths take 9 and 15 bytes,
    // padded to 12 and 16; at 4 bits they also end in a half-used byte.
    for (int width : {3, 5}) {
      const Fixture f = makeBmp(kind, width, 3);
      TGLTexture t;
      ASSERT_TRUE(t.DecodeBMP(EncodeBmp(f.fields))) << f.fields.bits << " bits, width " << width;
      EXPECT_EQ(t.Width, width);
      EXPECT_EQ(t.Height, 3);
      EXPECT_EQ(t.BitCount, 32);
      EXPECT_EQ(t.Data, t.Pixels);
      EXPECT_EQ(BufferOf(t), Mirrored(f.picture, width, 3))
          << f.fields.bits << " bits, width " << width;
    }
  }
}

TEST(BmpReader, TopDownFileGivesTheSameBufferAsBottomUp) {
  for (Kind kind : kAllKinds) {
    TGLTexture bottomUp, topDown;
    ASSERT_TRUE(bottomUp.DecodeBMP(EncodeBmp(makeBmp(kind, 5, 4).fields)));
    ASSERT_TRUE(topDown.DecodeBMP(EncodeBmp(makeBmp(kind, 5, 4, true).fields)));
    // The sign of the height only gives the row order and must not reach the texture.
    EXPECT_EQ(topDown.Height, 4);
    EXPECT_EQ(BufferOf(topDown), BufferOf(bottomUp)) << bottomUp.BitCount;
  }
}

TEST(BmpReader, BitFieldMasksAreHonouredWhateverTheirOrder) {
  struct Case {
    const char* what;
    uint16_t bits;
    std::array<uint32_t, 3> masks;  // red, green, blue
    std::vector<uint32_t> words;
    Picture expected;  // left to right
  };
  // Each mask is scaled to the full 0 to 255 range whatever its width: in 4-4-4, 0x0A50 has green
  // 5 and blue 10, giving 0x55 and 0xAA. In 10-10-10, the green 512 of 1023 becomes 128.
  const Case cases[] = {
      {"5-6-5",
       16,
       {0xF800, 0x07E0, 0x001F},
       {0xFFFF, 0x0821, 0xF800, 0x001F},
       {{255, 255, 255, 255}, {8, 4, 8, 255}, {255, 0, 0, 255}, {0, 0, 255, 255}}},
      {"4-4-4, blue highest",
       16,
       {0x000F, 0x00F0, 0x0F00},
       {0x0A50, 0x0F00},
       {{0, 0x55, 0xAA, 255}, {0, 0, 255, 255}}},
      {"32 bits in red-green-blue byte order",
       32,
       {0x0000FF, 0x00FF00, 0xFF0000},
       {0x281E140A, 0xFF0000FF},
       {{10, 20, 30, 255}, {255, 0, 0, 255}}},
      {"10-10-10", 32, {0x3FF00000, 0x000FFC00, 0x000003FF}, {0x3FF80000}, {{255, 128, 0, 255}}},
  };
  for (const Case& c : cases) {
    BmpFields s;
    s.width = static_cast<int32_t>(c.words.size());
    s.height = 1;
    s.bits = c.bits;
    s.compression = 3;
    s.masks = c.masks;
    Bytes row;
    for (uint32_t w : c.words) {
      // Low byte first: 0x281E140A is stored as 0A 14 1E 28, so red, green and blue read 10, 20,
      // 30. The 0x28 lies outside the masks and must have no effect.
      for (int b = 0; b < c.bits / 8; ++b) row.push_back((w >> (8 * b)) & 0xFF);
    }
    s.rows = {row};
    TGLTexture t;
    ASSERT_TRUE(t.DecodeBMP(EncodeBmp(s))) << c.what;
    EXPECT_EQ(BufferOf(t), Mirrored(c.expected, s.width, 1)) << c.what;
  }
}

TEST(BmpReader, ColourTableHoldsWhatTheFileListsAndBlackPastIt) {
  struct Case {
    const char* what;
    uint16_t bits;
    uint32_t coloursUsed;
    int entries;                   // written to the file
    std::vector<uint8_t> indices;  // one row
  };
  const Case cases[] = {
      {"2-entry table", 8, 2, 2, {0, 1, 1}},
      {"0 colours used at 8 bits means 256", 8, 0, 256, {200, 255, 0}},
      {"0 colours used at 4 bits means 16", 4, 0, 16, {15, 1, 7}},
      {"index past a 2-entry table", 8, 2, 2, {1, 5, 0}},
  };
  for (const Case& c : cases) {
    BmpFields s;
    s.width = static_cast<int32_t>(c.indices.size());
    s.height = 1;
    s.bits = c.bits;
    s.coloursUsed = c.coloursUsed;
    for (int n = 0; n < c.entries; ++n)
      s.palette.push_back({uint8_t(n), uint8_t(n + 1), uint8_t(n + 2), 0});
    Bytes row;
    Picture expected;
    // Packed as the file stores them: at 4 bits, indices 15, 1, 7 become 0xF1 and 0x70. An index
    // past the table, like 5 with two entries, is expected as opaque black.
    for (size_t k = 0; k < c.indices.size(); ++k) {
      const uint8_t n = c.indices[k];
      if (c.bits == 8)
        row.push_back(n);
      else if (k % 2 == 0)
        row.push_back(n << 4);
      else
        row.back() |= n;
      expected.push_back(n < c.entries ? Rgba{uint8_t(n + 2), uint8_t(n + 1), n, 255}
                                       : Rgba{0, 0, 0, 255});
    }
    s.rows = {row};
    TGLTexture t;
    // Without this fill, a reader that left unlisted entries untouched could still pass, as they
    // might happen to be black already.
    t.Palette.fill(0x77);  // left over from an earlier picture
    ASSERT_TRUE(t.DecodeBMP(EncodeBmp(s))) << c.what;
    EXPECT_EQ(BufferOf(t), Mirrored(expected, s.width, 1)) << c.what;
  }
}

TEST(BmpReader, LongerHeadersKeepTheirMasksInsideAndTheirColoursAfter) {
  // With these sizes the masks lie inside the header and the colour table starts after it, at 14 +
  // 108 = 122 or 14 + 124 = 138. A reader that assumed 40 bytes would take header fields for
  // colours.
  for (uint32_t headerSize : {108u, 124u}) {
    for (Kind kind :
         {Kind::Indexed4, Kind::Indexed8, Kind::Fields565, Kind::True24, Kind::True32}) {
      Fixture f = makeBmp(kind, 5, 2);
      f.fields.headerSize = headerSize;
      TGLTexture t;
      ASSERT_TRUE(t.DecodeBMP(EncodeBmp(f.fields))) << headerSize << " / " << f.fields.bits;
      EXPECT_EQ(BufferOf(t), Mirrored(f.picture, 5, 2)) << headerSize << " / " << f.fields.bits;
    }
  }
}

// Nothing a converter reads is missing from these files, so they load as the whole ones do.
TEST(BmpReader, ReadsFilesMissingOnlyWhatItNeverReads) {
  for (Kind kind : kAllKinds) {
    const Fixture f = makeBmp(kind, 3, 2);
    const Picture expected = Mirrored(f.picture, 3, 2);
    const Bytes whole = EncodeBmp(f.fields);
    // The outer % 4 turns 4 into 0 for rows that already fit: 9 bytes need 3 more, 12 need none,
    // and then noPadding equals the whole file.
    const size_t padding = (4 - f.fields.rows.back().size() % 4) % 4;
    Bytes noPadding(whole.begin(), whole.end() - static_cast<long>(padding));
    TGLTexture t;
    ASSERT_TRUE(t.DecodeBMP(noPadding)) << f.fields.bits << " bits, last row without padding";
    EXPECT_EQ(BufferOf(t), expected) << f.fields.bits << " bits, last row without padding";

    // A header size past the end of the file matters only where a colour table follows it.
    Bytes longHeader = whole;
    // The field starts at offset 14 with its low byte first, so byte 16 counts in units of
    // 0x10000.
    longHeader[16] = 0x10;  // header size field: 0x100028 bytes
    const bool hasTable = f.fields.bits < 16;
    EXPECT_EQ(t.DecodeBMP(longHeader), !hasTable) << f.fields.bits << " bits, long header";
    // The texture still held the picture decoded just before, so this also checks that a refused
    // file leaves no old pixels behind.
    EXPECT_EQ(BufferOf(t), hasTable ? Picture{} : expected) << f.fields.bits << " bits";
  }
}

// A file is read a block of rows at a time, about 512 KB: a picture of more than one block
// loads from its file as from memory, also without the padding of its last row, and one byte
// less is refused.
TEST(BmpReader, FilesOfManyBlocksLoadAsFromMemory) {
  TempDir dir;
  for (size_t i = 0; i < std::size(kAllKinds); ++i) {
    const Kind kind = kAllKinds[i];
    // Alternates along kAllKinds, so the 8-bit, 5-6-5 and 32-bit files are the top-down ones.
    const bool topDown = i % 2 == 1;
    const int width = 301;
    // Bits per row rounded up to whole 4-byte units: at 24 bits, (7224 + 31) / 32 * 4 = 904 bytes
    // for 903 bytes of pixels. The height is then 1159 + 7 = 1166 rows, just over 1 MB.
    const int stride = (width * makeBmp(kind, 1, 1).fields.bits + 31) / 32 * 4;
    const int height = (1 << 20) / stride + 7;  // two blocks and part of a third
    const Fixture f = makeBmp(kind, width, height, topDown);
    SCOPED_TRACE(std::to_string(f.fields.bits) + " bits" + (topDown ? ", top down" : ""));
    const Bytes whole = EncodeBmp(f.fields);
    TGLTexture fromFile, fromMemory;
    ASSERT_TRUE(fromFile.LoadImage(dir.Write("a.bmp", whole))) << fromFile.FailureReason();
    ASSERT_TRUE(fromMemory.DecodeBMP(whole));
    EXPECT_EQ(BufferOf(fromFile), BufferOf(fromMemory));
    EXPECT_EQ(BufferOf(fromFile), Mirrored(f.picture, width, height));

    const size_t padding = (4 - f.fields.rows.back().size() % 4) % 4;
    const Bytes noPadding(whole.begin(), whole.end() - static_cast<long>(padding));
    ASSERT_TRUE(fromFile.LoadImage(dir.Write("b.bmp", noPadding))) << fromFile.FailureReason();
    EXPECT_EQ(BufferOf(fromFile), BufferOf(fromMemory));
    // With the padding already gone, one byte less takes part of the last pixel.
    EXPECT_FALSE(
        fromFile.LoadImage(dir.Write("c.bmp", Bytes(noPadding.begin(), noPadding.end() - 1))));
    EXPECT_EQ(fromFile.FailureReason(), "the file ends before its last pixel");
  }
}

TEST(BmpReader, RefusesWhatItCannotReadWhole) {
  struct Case {
    const char* what;
    // Lambdas without captures convert to this plain function pointer. Each one spoils a fresh
    // 8-bit picture of 3 by 2.
    void (*change)(BmpFields&);
  };
  // Several values aim at arithmetic that overflows. INT32_MIN has no positive counterpart in 32
  // bits, and 0x40000001 table entries of 4 bytes wrap to just 4 in 32 bits, which would look like
  // a tiny table.
  const Case cases[] = {
      {"1 bit",
       [](BmpFields& s) {
         // Table and rows are cut down to suit the depth, so the depth itself is left as the
         // reason to refuse. The 2-bit case does the same.
         s.bits = 1;
         s.palette.resize(2);
         s.rows = {{0x40}, {0x80}};
       }},
      {"2 bits",
       [](BmpFields& s) {
         s.bits = 2;
         s.palette.resize(4);
         s.rows = {{0x40}, {0x80}};
       }},
      {"12-byte header", [](BmpFields& s) { s.headerSize = 12; }},
      {"16-byte header", [](BmpFields& s) { s.headerSize = 16; }},
      {"run-length compression", [](BmpFields& s) { s.compression = 1; }},
      {"negative width", [](BmpFields& s) { s.width = -3; }},
      {"width 0", [](BmpFields& s) { s.width = 0; }},
      {"height 0", [](BmpFields& s) { s.height = 0; }},
      {"lowest height", [](BmpFields& s) { s.height = INT32_MIN; }},
      {"huge width", [](BmpFields& s) { s.width = INT32_MAX; }},
      {"257 colours", [](BmpFields& s) { s.coloursUsed = 257; }},
      {"huge colour count", [](BmpFields& s) { s.coloursUsed = 0x40000001; }},
      {"last row short of a pixel byte, image size says less",
       [](BmpFields& s) { s.imageSizeField = 4; }},
      {"one row missing", [](BmpFields& s) { s.rows.pop_back(); }},
  };
  for (const Case& c : cases) {
    Fixture f = makeBmp(Kind::Indexed8, 3, 2);
    c.change(f.fields);
    Bytes file = EncodeBmp(f.fields);
    // The value 4 also marks the one case whose file is shortened. Its two rows need 8 bytes with
    // padding, so a reader trusting the image size would miss the lost pixel.
    if (f.fields.imageSizeField == 4) file.resize(file.size() - 2);  // padding and a pixel
    TGLTexture t;
    EXPECT_FALSE(t.DecodeBMP(file)) << c.what;
    EXPECT_EQ(t.Data, nullptr) << c.what;
  }
  Bytes badMagic = EncodeBmp(makeBmp(Kind::True24, 3, 2).fields);
  // Only the first signature byte changes; the rest is a normal 24-bit file.
  badMagic[0] = 'X';
  TGLTexture t;
  EXPECT_FALSE(t.DecodeBMP(badMagic));
}

}  // namespace
