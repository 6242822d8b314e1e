#include <gtest/gtest.h>

#include <csetjmp>
#include <cstddef>
#include <cstdio>

#include "tests/texture/Encoders.h"
#include "tests/texture/Support.h"
#include "texture/JpegDecodeError.h"
#include "texture/JpegLib.h"

namespace {

// libjpeg's own decode of a file to RGB rows, top row first.
Picture decodeWithLibjpeg(const Bytes& file, int* width, int* height) {
  jpeg_decompress_struct cinfo{};
  jpeg_error_mgr errors{};
  cinfo.err = jpeg_std_error(&errors);
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, file.data(), file.size());
  jpeg_read_header(&cinfo, TRUE);
  cinfo.out_color_space = JCS_RGB;
  jpeg_start_decompress(&cinfo);
  *width = static_cast<int>(cinfo.output_width);
  *height = static_cast<int>(cinfo.output_height);
  Bytes row(cinfo.output_width * 3);
  Picture out;
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW p = row.data();
    jpeg_read_scanlines(&cinfo, &p, 1);
    for (int x = 0; x < *width; ++x)
      out.push_back({row[3 * x], row[3 * x + 1], row[3 * x + 2], 255});
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return out;
}

Bytes makeJpeg(int width, int height, int components, bool progressive = false) {
  Bytes pixels;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      for (int c = 0; c < components; ++c) pixels.push_back(uint8_t(x * 23 + y * 9 + c * 80));
    }
  }
  return EncodeJpeg(width, height, components, pixels, 90, progressive);
}

TEST(JpegReader, ColourAndGreyMatchLibjpegTurnedIntoTheBufferLayout) {
  struct Case {
    const char* what;
    Bytes file;
  };
  const Case cases[] = {
      {"colour", makeJpeg(13, 7, 3)},
      {"grey", makeJpeg(9, 11, 1)},
      {"progressive colour", makeJpeg(17, 5, 3, true)},
  };
  for (const Case& c : cases) {
    int width = 0, height = 0;
    const Picture reference = decodeWithLibjpeg(c.file, &width, &height);
    TGLTexture t;
    ASSERT_TRUE(t.DecodeJPG(c.file)) << c.what;
    EXPECT_EQ(t.Width, width) << c.what;
    EXPECT_EQ(t.Height, height) << c.what;
    EXPECT_EQ(t.BitCount, 32) << c.what;
    EXPECT_EQ(BufferOf(t), Mirrored(reference, width, height)) << c.what;
  }
}

TEST(JpegReader, GreyPicturesAreGreyRgb) {
  TGLTexture t;
  ASSERT_TRUE(t.DecodeJPG(makeJpeg(8, 8, 1)));
  for (const Rgba& p : BufferOf(t)) {
    EXPECT_EQ(p[0], p[1]);
    EXPECT_EQ(p[1], p[2]);
  }
}

TEST(JpegReader, RejectedHeadersAndMissingFilesReturnFalse) {
  const Bytes good = makeJpeg(16, 16, 3);
  Bytes noImage(good.begin(), good.begin() + 2);  // SOI only
  const Bytes cases[] = {Bytes{}, Bytes{'n', 'o', 't', ' ', 'j', 'p', 'e', 'g'}, noImage,
                         Bytes(good.begin(), good.begin() + 100)};
  for (const Bytes& file : cases) {
    TGLTexture t;
    EXPECT_FALSE(t.DecodeJPG(file)) << file.size() << " bytes";
    EXPECT_EQ(t.Data, nullptr);
  }
  TGLTexture t;
  EXPECT_FALSE(t.LoadImage("no/such/file.jpg"));
}

// Offset of the first byte after the first start-of-scan header.
size_t scanDataStart(const Bytes& file) {
  for (size_t i = 0; i + 3 < file.size(); ++i) {
    if (file[i] == 0xFF && file[i + 1] == 0xDA) return i + 2 + (file[i + 2] << 8 | file[i + 3]);
  }
  return 0;
}

TEST(JpegReader, DamagedDataRaisesTheDecodersMessageWithTheObjectEmptied) {
  const Bytes good = makeJpeg(64, 64, 3);
  const size_t data = scanDataStart(good);
  ASSERT_GT(data, 0u);
  Bytes undefinedTable = good;      // the scan asks for a Huffman table that was never defined
  undefinedTable[data - 4] = 0x33;  // the third component's tables
  struct Case {
    const char* what;
    Bytes file;
    const char* message;  // part of libjpeg's text
  };
  const Case cases[] = {
      {"cut inside the data", Bytes(good.begin(), good.begin() + data + 40), "Premature end"},
      {"undefined table", undefinedTable, "Huffman table"},
  };
  for (const Case& c : cases) {
    TGLTexture t;
    try {
      t.DecodeJPG(c.file);
      ADD_FAILURE() << c.what << ": no error raised";
    } catch (const JpegDecodeError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
    EXPECT_EQ(t.Data, nullptr) << c.what;
    EXPECT_EQ(t.Pixels, nullptr) << c.what;
  }
}

TEST(JpegReader, DamagedDataLeavesTheConstructorFromAFileName) {
  const Bytes good = makeJpeg(32, 32, 3);
  TempDir dir;
  const std::string file =
      dir.Write("cut.jpg", Bytes(good.begin(), good.begin() + scanDataStart(good) + 20));
  EXPECT_THROW(TGLTexture{file}, JpegDecodeError);
}

}  // namespace
