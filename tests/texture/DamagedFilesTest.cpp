#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "tests/texture/Samples.h"
#include "tests/texture/Support.h"
#include "tests/texture/fuzz/CheckedDecode.h"

namespace {

DecodeFunction readerFor(const std::string& format) {
  static const std::map<std::string, DecodeFunction> kReaders = {{"bmp", &TGLTexture::DecodeBMP},
                                                                 {"tga", &TGLTexture::DecodeTGA},
                                                                 {"png", &TGLTexture::DecodePNG},
                                                                 {"jpeg", &TGLTexture::DecodeJPG}};
  return kReaders.at(format);
}

// A cut TGA or PNG file is refused, and so is a cut BMP file unless the cut took only the
// padding that ends its last row. A cut JPEG file loads exactly when libjpeg itself decodes it
// (with a warning: libjpeg finishes a scan that ends early in grey), and then as libjpeg does;
// otherwise a cut header is refused and cut data raises the decoder's error.
TEST(DamagedFiles, EveryCutOfAValidFileFailsOrDecodesAsDocumented) {
  for (const SampleFile& sample : SampleFiles()) {
    TGLTexture whole;
    ASSERT_EQ(CheckedDecode(whole, readerFor(sample.format), sample.bytes).outcome, Outcome::Loaded)
        << sample.name;
    int jpegCutsLoaded = 0;
    for (size_t length = 0; length < sample.bytes.size(); ++length) {
      SCOPED_TRACE(sample.name + " cut to " + std::to_string(length));
      TGLTexture t;
      const Bytes cut(sample.bytes.begin(), sample.bytes.begin() + static_cast<long>(length));
      const Checked c = CheckedDecode(t, readerFor(sample.format), cut);
      EXPECT_EQ(c.fault, "");
      if (sample.format != "jpeg") {
        if (c.outcome == Outcome::Loaded) {
          EXPECT_EQ(sample.format, "bmp");
          EXPECT_EQ(BufferOf(t), BufferOf(whole)) << "a cut that loads lost only padding";
        } else {
          EXPECT_EQ(c.outcome, Outcome::Refused);
        }
        continue;
      }
      LibjpegPicture reference;
      const bool libjpegDecodes = DecodeWithLibjpeg(cut, reference);
      EXPECT_EQ(c.outcome == Outcome::Loaded, libjpegDecodes);
      if (c.outcome != Outcome::Loaded || !libjpegDecodes) continue;
      ++jpegCutsLoaded;
      EXPECT_EQ(BufferOf(t), Mirrored(reference.pixels, reference.width, reference.height));
    }
    if (sample.format == "jpeg") {
      EXPECT_GT(jpegCutsLoaded, 0) << sample.name;
    }
  }
}

TEST(DamagedFiles, ChangedBytesNeverTakeAReaderOutsideItsBuffers) {
  for (const SampleFile& sample : SampleFiles()) {
    for (size_t at = 0; at < sample.bytes.size(); ++at) {
      for (uint8_t flip : {0x01, 0x80, 0xFF}) {
        Bytes changed = sample.bytes;
        changed[at] ^= flip;
        TGLTexture t;
        EXPECT_EQ(CheckedDecode(t, readerFor(sample.format), changed).fault, "")
            << sample.name << " byte " << at << " ^ " << int(flip);
      }
    }
  }
}

// A BMP file is read from disk a block of rows at a time, and from memory whole: every cut
// and changed byte of the samples gives the same outcome, reason and picture either way.
TEST(DamagedFiles, BmpFilesLoadFromDiskAsFromMemory) {
  TempDir dir;
  for (const SampleFile& sample : SampleFiles()) {
    if (sample.format != "bmp") continue;
    std::vector<Bytes> variants;
    for (size_t length = 1; length <= sample.bytes.size(); ++length) {  // empty files aside
      variants.emplace_back(sample.bytes.begin(), sample.bytes.begin() + static_cast<long>(length));
    }
    for (size_t at = 0; at < sample.bytes.size(); ++at) {
      for (uint8_t flip : {0x01, 0x80, 0xFF}) {
        variants.push_back(sample.bytes);
        variants.back()[at] ^= flip;
      }
    }
    for (size_t i = 0; i < variants.size(); ++i) {
      SCOPED_TRACE(sample.name + " variant " + std::to_string(i));
      TGLTexture fromDisk, fromMemory;
      const bool loaded = fromDisk.LoadImage(dir.Write("v.bmp", variants[i]));
      ASSERT_EQ(loaded, fromMemory.DecodeBMP(variants[i]));
      EXPECT_EQ(fromDisk.FailureReason(), fromMemory.FailureReason());
      EXPECT_EQ(BufferOf(fromDisk), BufferOf(fromMemory));
      if (loaded) {
        EXPECT_EQ(fromDisk.Palette, fromMemory.Palette);
      }
    }
  }
}

// Every file a fuzzer ever found a fault with stays here and must load soundly.
TEST(DamagedFiles, KeptCrashersLoadSoundly) {
  const std::filesystem::path folder = TP_TEXTURE_CRASHERS;
  int seen = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string ext = entry.path().extension().string();
    if (ext != ".bmp" && ext != ".tga" && ext != ".png" && ext != ".jpg") continue;
    std::ifstream in(entry.path(), std::ios::binary);
    const Bytes bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const std::string format = ext == ".jpg" ? "jpeg" : ext.substr(1);
    TGLTexture t;
    EXPECT_EQ(CheckedDecode(t, readerFor(format), bytes).fault, "") << entry.path();
    ++seen;
  }
  EXPECT_GT(seen, 0) << "no kept file in " << folder;
}

}  // namespace
