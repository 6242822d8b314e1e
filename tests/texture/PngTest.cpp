/*
 * Pictures are built in memory, encoded with EncodePng and decoded through TGLTexture, then
 * compared with pixels the tests worked out themselves. The fixture builders fill the encoder's
 * fields and the expected RGBA picture in the same loop, so the expectation never depends on a PNG
 * decoder. The later tests start from a good file and either switch PNGLoaded off or damage chosen
 * bytes, checking that a refused load leaves nothing behind in the object.
 */
#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include "tests/texture/Support.h"
#include "tools/encoders/Encoders.h"

namespace {

struct Fixture {
  PngFields fields;
  Picture picture;  // what the buffer must hold: top row first, not mirrored
};

// Sample n of pixel i: distinct values across the picture.
uint8_t sample(int i, int n) {
  // The sum wraps at 256. Since 37 is odd, pixels 0 to 255 get different values for the same n, so
  // a swapped or shifted pixel shows. For example, sample(1, 2) is 37 + 142 + 13 = 192.
  return static_cast<uint8_t>(i * 37 + n * 71 + 13);
}

void putSample(Bytes& row, int bitDepth, uint8_t v) {
  row.push_back(v);
  // PNG stores the high byte first, so v has to go in before this one. The XOR makes the low byte
  // differ from v whatever v is, so a reader that kept the wrong byte would not match.
  if (bitDepth == 16) row.push_back(v ^ 0x5A);  // the low byte, which the reduction drops
}

// A direct-colour picture (grey, grey with alpha, RGB, RGBA) of 8 or 16 bits a sample.
Fixture makeDirect(int colourType, int bitDepth, int width, int height, bool interlaced = false) {
  Fixture f;
  f.fields.width = width;
  f.fields.height = height;
  f.fields.colourType = colourType;
  f.fields.bitDepth = bitDepth;
  f.fields.interlaced = interlaced;
  const bool colour = colourType & PNG_COLOR_MASK_COLOR;
  const bool alpha = colourType & PNG_COLOR_MASK_ALPHA;
  for (int y = 0; y < height; ++y) {
    Bytes row;
    for (int x = 0; x < width; ++x) {
      const int i = y * width + x;
      // Grey repeats sample 0 in all three colours and a picture without alpha is opaque, which is
      // what the reader must expand it to.
      const Rgba p = {sample(i, 0), colour ? sample(i, 1) : sample(i, 0),
                      colour ? sample(i, 2) : sample(i, 0), alpha ? sample(i, 3) : uint8_t(255)};
      // The file gets only the samples its colour type has: one of the three equal values for
      // grey, then p[3] if there is alpha.
      for (int n = 0; n < (colour ? 3 : 1); ++n) putSample(row, bitDepth, p[n]);
      if (alpha) putSample(row, bitDepth, p[3]);
      f.picture.push_back(p);
    }
    f.fields.rows.push_back(row);
  }
  return f;
}

// A palette picture of bitDepth bits an index, with a tRNS chunk over its first entries.
Fixture makePalette(int bitDepth, int width, int height, int transparentEntries) {
  Fixture f;
  f.fields.width = width;
  f.fields.height = height;
  f.fields.colourType = PNG_COLOR_TYPE_PALETTE;
  f.fields.bitDepth = bitDepth;
  const int entries = 1 << bitDepth;
  for (int n = 0; n < entries; ++n)
    f.fields.palette.push_back({sample(n, 0), sample(n, 1), sample(n, 2)});
  // Alphas run 0, 50, 100 and so on, which fits a byte up to entry 5. The expected picture below
  // repeats the same formula, so the two must change together.
  for (int n = 0; n < transparentEntries; ++n) f.fields.transparency.push_back(uint8_t(n * 50));
  const int perByte = 8 / bitDepth;
  for (int y = 0; y < height; ++y) {
    // Rounded up to whole bytes: 5 pixels of 4 bits need (5 + 1) / 2 = 3. The bytes start at zero
    // because the indices are ORed in.
    Bytes row((width + perByte - 1) / perByte, 0);
    for (int x = 0; x < width; ++x) {
      // Steps of 3 share no factor with a power of two, so the indices go through the whole
      // palette before repeating. With 4 entries the order is 0, 3, 2, 1.
      const int n = (y * width + x) * 3 % entries;
      // The leftmost pixel takes the highest bits. At 2 bits an index, pixel 1 is shifted by 8 - 2
      // * 2 = 4, and at 8 bits the shift is 0.
      row[x / perByte] |= n << (8 - bitDepth * (x % perByte + 1));
      const auto& c = f.fields.palette[n];
      f.picture.push_back(
          {c[0], c[1], c[2], n < transparentEntries ? uint8_t(n * 50) : uint8_t(255)});
    }
    f.fields.rows.push_back(row);
  }
  return f;
}

TEST(PngReader, EveryKindOfPictureComesOutAsUprightRgba) {
  struct Case {
    const char* what;
    Fixture fixture;
  };
  // Written by hand because makeDirect stores whole bytes. Each row uses its top five bits, so
  // 0b10110000 is 1, 0, 1, 1, 0 and the low three bits are padding.
  Fixture grey1;
  grey1.fields.width = 5;
  grey1.fields.height = 2;
  grey1.fields.colourType = PNG_COLOR_TYPE_GRAY;
  grey1.fields.bitDepth = 1;
  grey1.fields.rows = {{0b10110000}, {0b01001000}};
  for (int bit : {1, 0, 1, 1, 0, 0, 1, 0, 0, 1})
    grey1.picture.push_back(bit ? Rgba{255, 255, 255, 255} : Rgba{0, 0, 0, 255});
  const Case cases[] = {
      {"RGB 8", makeDirect(PNG_COLOR_TYPE_RGB, 8, 3, 2)},
      {"RGBA 8", makeDirect(PNG_COLOR_TYPE_RGB_ALPHA, 8, 5, 3)},
      {"grey 8", makeDirect(PNG_COLOR_TYPE_GRAY, 8, 3, 2)},
      {"grey and alpha 8", makeDirect(PNG_COLOR_TYPE_GRAY_ALPHA, 8, 3, 2)},
      {"RGB 16", makeDirect(PNG_COLOR_TYPE_RGB, 16, 3, 2)},
      {"RGBA 16", makeDirect(PNG_COLOR_TYPE_RGB_ALPHA, 16, 3, 2)},
      {"grey 16", makeDirect(PNG_COLOR_TYPE_GRAY, 16, 3, 2)},
      {"grey 1 bit", grey1},
      {"palette 8 with tRNS", makePalette(8, 7, 3, 4)},
      {"palette 4, no tRNS", makePalette(4, 5, 2, 0)},
      {"palette 2 with tRNS", makePalette(2, 5, 3, 2)},
      {"interlaced RGBA", makeDirect(PNG_COLOR_TYPE_RGB_ALPHA, 8, 7, 5, true)},
      {"interlaced palette",
       [] {
         // Only the flag changes: the rows and the expected picture stay in plain top-to-bottom
         // order.
         Fixture f = makePalette(8, 9, 9, 3);
         f.fields.interlaced = true;
         return f;
       }()},
  };
  for (const Case& c : cases) {
    TGLTexture t;
    ASSERT_TRUE(t.DecodePNG(EncodePng(c.fixture.fields))) << c.what;
    EXPECT_EQ(t.Width, static_cast<int32_t>(c.fixture.fields.width)) << c.what;
    EXPECT_EQ(t.Height, static_cast<int32_t>(c.fixture.fields.height)) << c.what;
    EXPECT_EQ(t.BitCount, 32) << c.what;
    EXPECT_EQ(BufferOf(t), c.fixture.picture) << c.what;
  }
}

TEST(PngReader, WithoutThePngLibraryEveryLoadFails) {
  TempDir dir;
  const std::string file =
      dir.Write("a.png", EncodePng(makeDirect(PNG_COLOR_TYPE_RGB, 8, 3, 2).fields));
  TGLTexture t;
  EXPECT_TRUE(t.PNGLoaded);  // linked into the program
  t.PNGLoaded = false;
  EXPECT_FALSE(t.LoadImage(file));
  EXPECT_EQ(t.Width, 0);
  EXPECT_EQ(t.Height, 0);
  // Loading the same file with the same object shows that the refusal came from the flag and not
  // from the file.
  t.PNGLoaded = true;
  EXPECT_TRUE(t.LoadImage(file));
}

TEST(PngReader, DamagedFilesFailWithNothingKept) {
  const Bytes good = EncodePng(makeDirect(PNG_COLOR_TYPE_RGB_ALPHA, 8, 6, 4).fields);
  struct Case {
    const char* what;
    Bytes file;
  };
  Bytes badCrc = good;
  // The signature takes 8 bytes, the chunk's length and type 8 more and its data 13, which puts
  // the CRC at 29.
  badCrc[29] ^= 1;  // IHDR's CRC
  Bytes badData = good;
  // The end chunk fills the last 12 bytes and the CRC of the chunk before it the 4 before those,
  // so this byte is still chunk data.
  badData.at(good.size() - 20) ^= 0x55;  // inside the compressed data
  Bytes wide = good;
  wide[16] = 0x00, wide[17] = 0x0F, wide[18] = 0x42, wide[19] = 0x40;  // 1,000,000 wide
  // The CRC must be made anew, high byte first, or the file would be refused for its checksum, as
  // badCrc is, and the width would go untested.
  const uLong crc = crc32(0, wide.data() + 12, 17);                    // IHDR's type and data
  for (int b = 0; b < 4; ++b) wide[29 + b] = (crc >> (24 - 8 * b)) & 0xFF;
  // Dropping the last 12 bytes removes just the end chunk, so that case requires a refusal even
  // though all the picture data is there.
  const Case cases[] = {
      {"not a PNG", Bytes{'n', 'o', 't'}},
      {"empty", Bytes{}},
      {"header CRC", badCrc},
      {"compressed data", badData},
      {"cut inside the data", Bytes(good.begin(), good.end() - 30)},
      {"cut before the end chunk", Bytes(good.begin(), good.end() - 12)},
      {"wider than any texture", wide},
  };
  for (const Case& c : cases) {
    TGLTexture t;
    EXPECT_FALSE(t.DecodePNG(c.file)) << c.what;
    EXPECT_EQ(t.Data, nullptr) << c.what;
    EXPECT_EQ(t.Pixels, nullptr) << c.what;
  }
}

}  // namespace
