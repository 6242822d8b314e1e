// The PNG writer: what it writes reads back as written, in both forms, and a failure says
// why and leaves no file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "texture/PngWriter.h"
#include "texture/TGLTexture.h"

namespace {

// The process id keeps simultaneous runs apart. The folder is created again on each call, so the
// tests can run in any order after another has removed it.
std::filesystem::path folder() {
  const auto path =
      std::filesystem::temp_directory_path() / ("png_writer_test_" + std::to_string(getpid()));
  std::filesystem::create_directories(path);
  return path;
}

TEST(PngWriter, BothFormsReadBackPixelForPixel) {
  const int width = 5;
  const int height = 3;
  std::vector<uint8_t> rgba(width * height * 4);
  // Every fourth byte is an alpha and varies like the rest, so a writer that dropped or fixed the
  // alpha would be caught.
  for (size_t i = 0; i < rgba.size(); ++i) rgba[i] = static_cast<uint8_t>(i * 37 + 11);
  using Writer = bool (*)(const std::string&, int, int, const std::vector<uint8_t>&, std::string&);
  const struct {
    const char* name;
    Writer write;
  } forms[] = {{"plain.png", WritePng}, {"smallest.png", WritePngSmallest}};
  for (const auto& form : forms) {
    const std::string path = (folder() / form.name).string();
    std::string error;
    ASSERT_TRUE(form.write(path, width, height, rgba, error)) << form.name << ": " << error;
    TGLTexture picture(path);
    ASSERT_EQ(picture.Width, width) << form.name;
    ASSERT_EQ(picture.Height, height) << form.name;
    // Reads 5 * 3 * 4 = 60 bytes straight from the buffer, so the size checks above must stop the
    // test first if the picture came out smaller.
    EXPECT_EQ(std::vector<uint8_t>(picture.Pixels, picture.Pixels + rgba.size()), rgba)
        << form.name;
  }
  std::filesystem::remove_all(folder());
}

TEST(PngWriter, FailuresSayWhyAndLeaveNoFile) {
  // Holds 64 bytes, while 4 by 3 needs 48. The -4 by -4 case multiplies out to exactly 64, so
  // comparing the product alone would let it through; the sign has to be checked too.
  const std::vector<uint8_t> four(4 * 4 * 4, 200);
  // The folders "no" and "such" are not created, so the file cannot be opened, and the error must
  // then name the path.
  const std::string missingFolder = (folder() / "no" / "such" / "a.png").string();
  const std::string fine = (folder() / "a.png").string();
  const struct {
    std::string path;
    int width, height;
    const char* says;
  } cases[] = {{fine, 4, 3, "does not match"},
               {fine, 0, 0, "does not match"},
               {fine, -4, -4, "does not match"},
               {missingFolder, 4, 4, missingFolder.c_str()}};
  for (const auto& c : cases) {
    for (auto write : {WritePng, WritePngSmallest}) {
      std::string error;
      EXPECT_FALSE(write(c.path, c.width, c.height, four, error)) << c.path;
      EXPECT_NE(error.find(c.says), std::string::npos) << error;
      EXPECT_FALSE(std::filesystem::exists(c.path)) << c.path;
    }
  }
  std::filesystem::remove_all(folder());
}

}  // namespace
