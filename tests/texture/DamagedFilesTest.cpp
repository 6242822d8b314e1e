#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "tests/texture/Samples.h"
#include "tests/texture/fuzz/CheckedDecode.h"

namespace {

DecodeFunction readerFor(const std::string& format) {
  static const std::map<std::string, DecodeFunction> kReaders = {{"bmp", &TGLTexture::DecodeBMP},
                                                                 {"tga", &TGLTexture::DecodeTGA},
                                                                 {"png", &TGLTexture::DecodePNG},
                                                                 {"jpeg", &TGLTexture::DecodeJPG}};
  return kReaders.at(format);
}

TEST(DamagedFiles, EveryCutOfAValidFileFailsAsDocumented) {
  for (const SampleFile& sample : SampleFiles()) {
    TGLTexture whole;
    ASSERT_EQ(CheckedDecode(whole, readerFor(sample.format), sample.bytes).outcome, Outcome::Loaded)
        << sample.name;
    for (size_t length = 0; length < sample.bytes.size(); ++length) {
      TGLTexture t;
      const Checked c =
          CheckedDecode(t, readerFor(sample.format), std::span(sample.bytes.data(), length));
      EXPECT_EQ(c.fault, "") << sample.name << " cut to " << length;
      // Only damaged JPEG data raises; a cut header, and every other reader, returns false.
      if (sample.format == "jpeg") {
        EXPECT_NE(c.outcome, Outcome::Loaded) << sample.name << " cut to " << length;
      } else {
        EXPECT_EQ(c.outcome, Outcome::Refused) << sample.name << " cut to " << length;
      }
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
