#include <gtest/gtest.h>

#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <cstdlib>

#include "tests/texture/Support.h"
#include "texture/JpegDecodeError.h"
#include "texture/JpegLib.h"
#include "tools/encoders/Encoders.h"

namespace {

// libjpeg's own decode, which must succeed.
Picture decodeWithLibjpeg(const Bytes& file, int* width, int* height) {
  LibjpegPicture reference;
  EXPECT_TRUE(DecodeWithLibjpeg(file, reference));
  *width = reference.width;
  *height = reference.height;
  return reference.pixels;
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

// Offset of the first byte of the first marker of that type.
size_t markerAt(const Bytes& file, uint8_t type) {
  for (size_t i = 0; i + 1 < file.size(); ++i) {
    if (file[i] == 0xFF && file[i + 1] == type) return i;
  }
  return 0;
}

Bytes inserted(Bytes file, size_t at, const Bytes& bytes) {
  file.insert(file.begin() + static_cast<long>(at), bytes.begin(), bytes.end());
  return file;
}

// Files that libjpeg reads with warnings only: it skips what it cannot use and finishes a scan
// that ends early in grey. They load, and exactly as libjpeg itself decodes them.
TEST(JpegReader, FilesWithWarningsOnlyDecodeAsLibjpegDecodesThem) {
  const Bytes good = makeJpeg(40, 24, 3);
  const size_t data = scanDataStart(good);
  ASSERT_GT(data, 0u);
  const size_t quantTables = markerAt(good, 0xDB);
  const size_t end = good.size() - 2;
  ASSERT_EQ(good[end + 1], 0xD9);
  // An Adobe segment whose length stops after its name: the rest of it lies between markers.
  const Bytes cutAdobe = {0xFF, 0xEE, 0x00, 0x07, 'A',  'd',  'o',  'b',
                          'e',  0x00, 0x64, 0x00, 0x00, 0x00, 0x00, 0x01};
  struct Case {
    const char* what;
    Bytes file;
  };
  const Case cases[] = {
      {"junk after the start marker", inserted(good, 2, {0x12, 0x34, 0x56, 0x78})},
      {"an 0xFF00 pair in the header", inserted(good, quantTables, {0xFF, 0x00})},
      {"a truncated APP14 marker", inserted(good, 2, cutAdobe)},
      {"64 zero bytes before the end marker", inserted(good, end, Bytes(64, 0))},
      {"a scan cut short", Bytes(good.begin(), good.begin() + static_cast<long>(data) + 40)},
  };
  for (const Case& c : cases) {
    LibjpegPicture reference;
    ASSERT_TRUE(DecodeWithLibjpeg(c.file, reference)) << c.what;
    EXPECT_GT(reference.warnings, 0) << c.what << ": libjpeg should have warned";
    TGLTexture t;
    ASSERT_TRUE(t.DecodeJPG(c.file)) << c.what << ": " << t.FailureReason();
    EXPECT_EQ(t.Width, reference.width) << c.what;
    EXPECT_EQ(t.Height, reference.height) << c.what;
    EXPECT_EQ(BufferOf(t), Mirrored(reference.pixels, reference.width, reference.height)) << c.what;
  }
}

// Damage that libjpeg itself cannot read past: the compressed data asks for a table that was
// never defined, or an unknown marker stands before the end.
Bytes undefinedTable(const Bytes& good) {
  Bytes file = good;
  file[scanDataStart(good) - 4] = 0x33;  // the third component's tables
  return file;
}

TEST(JpegReader, DamagedDataRaisesTheDecodersMessageWithTheObjectEmptied) {
  const Bytes good = makeJpeg(64, 64, 3);
  ASSERT_GT(scanDataStart(good), 0u);
  struct Case {
    const char* what;
    Bytes file;
    const char* message;  // part of libjpeg's text
  };
  const Case cases[] = {
      {"undefined table", undefinedTable(good), "Huffman table"},
      {"unknown marker before the end", inserted(good, good.size() - 2, {0xFF, 0x02}),
       "marker type"},
  };
  for (const Case& c : cases) {
    LibjpegPicture reference;
    EXPECT_FALSE(DecodeWithLibjpeg(c.file, reference)) << c.what << ": libjpeg should stop";
    TGLTexture t;
    try {
      t.DecodeJPG(c.file);
      ADD_FAILURE() << c.what << ": no error raised";
    } catch (const JpegDecodeError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
    EXPECT_EQ(t.Data, nullptr) << c.what;
    EXPECT_EQ(t.Pixels, nullptr) << c.what;
    EXPECT_EQ(t.Width, 0) << c.what;
  }
}

// A valid progressive file of 2,090 scans: every coefficient of every component sent one bit at
// a time.
Bytes manyScans() {
  std::vector<jpeg_scan_info> script;
  for (int al = 10; al >= 0; --al)
    script.push_back({3, {0, 1, 2, 0}, 0, 0, al == 10 ? 0 : al + 1, al});
  for (int c = 0; c < 3; ++c) {
    for (int k = 1; k < 64; ++k) {
      for (int al = 10; al >= 0; --al)
        script.push_back({1, {c, 0, 0, 0}, k, k, al == 10 ? 0 : al + 1, al});
    }
  }
  jpeg_compress_struct cinfo{};
  jpeg_error_mgr errors{};
  cinfo.err = jpeg_std_error(&errors);
  jpeg_create_compress(&cinfo);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = cinfo.image_height = 8;
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  cinfo.scan_info = script.data();
  cinfo.num_scans = static_cast<int>(script.size());
  jpeg_start_compress(&cinfo, TRUE);
  Bytes row(8 * 3, 128);
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW p = row.data();
    jpeg_write_scanlines(&cinfo, &p, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  Bytes out(buffer, buffer + size);
  std::free(buffer);
  return out;
}

// Each scan is a pass over the whole picture, so a small file of many scans would take long.
TEST(JpegReader, FileOfThousandsOfScansIsStopped) {
  TGLTexture t;
  try {
    t.DecodeJPG(manyScans());
    ADD_FAILURE() << "no error raised";
  } catch (const JpegDecodeError& e) {
    EXPECT_NE(std::string(e.what()).find("scans"), std::string::npos) << e.what();
  }
  EXPECT_EQ(t.Data, nullptr);
}

TEST(JpegReader, DamagedDataLeavesTheConstructorFromAFileName) {
  TempDir dir;
  const std::string file = dir.Write("damaged.jpg", undefinedTable(makeJpeg(32, 32, 3)));
  EXPECT_THROW(TGLTexture{file}, JpegDecodeError);
}

}  // namespace
