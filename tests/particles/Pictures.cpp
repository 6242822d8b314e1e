/*
 * Produces the test pictures as PNG files. Each writer fills a packed RGBA buffer row by row from
 * the top, hands it to the shared write helper and returns the file's path as a string.
 */
#include "tests/particles/Pictures.h"

#include <unistd.h>

#include <stdexcept>
#include <vector>

#include "texture/PngWriter.h"

namespace {

std::string write(const std::filesystem::path& path, int width, int height,
                  const std::vector<uint8_t>& rgba) {
  std::string error;
  // A failed write throws, so the calling test stops here instead of going on to load a missing
  // picture.
  if (!WritePng(path.string(), width, height, rgba, error)) throw std::runtime_error(error);
  return path.string();
}

}  // namespace

std::filesystem::path TempFolder(const std::string& name) {
  const auto folder =
      std::filesystem::temp_directory_path() / (name + "_" + std::to_string(getpid()));
  // Process numbers get reused, so leftovers of an earlier run may bear this name. A second call
  // with the same name also empties the folder.
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  return folder;
}

std::string WriteSolidPicture(const std::filesystem::path& path, int width, int height,
                              std::array<uint8_t, 4> rgba) {
  std::vector<uint8_t> pixels;
  for (int i = 0; i < width * height; ++i) pixels.insert(pixels.end(), rgba.begin(), rgba.end());
  return write(path, width, height, pixels);
}

std::string WriteQuadrantPicture(const std::filesystem::path& path) {
  constexpr std::array<uint8_t, 4> kColours[2][2] = {{{255, 0, 0, 255}, {0, 255, 0, 255}},
                                                     {{0, 0, 255, 255}, {255, 255, 255, 255}}};
  std::vector<uint8_t> pixels;
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) {
      // Halving maps 0 and 1 to 0, and 2 and 3 to 1, so each colour fills a 2 x 2 block.
      const auto& c = kColours[y / 2][x / 2];
      pixels.insert(pixels.end(), c.begin(), c.end());
    }
  }
  return write(path, 4, 4, pixels);
}
