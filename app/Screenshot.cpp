/*
 * Saves the back buffer as a numbered PNG: SaveScreenshot settles the size, folder and name first,
 * then passes ReadBackBuffer's pixels to WritePng. A GL context must be current.
 */
#include "app/Screenshot.h"

#include <GL/gl.h>

#include <algorithm>
#include <cstdio>
#include <system_error>

#include "texture/PngWriter.h"

std::vector<uint8_t> ReadBackBuffer(int width, int height) {
  const size_t row = static_cast<size_t>(width) * 4;
  std::vector<uint8_t> bottomUp(row * static_cast<size_t>(height));
  glReadBuffer(GL_BACK);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
  std::vector<uint8_t> topDown(bottomUp.size());
  for (int y = 0; y < height; ++y) {
    // GL gives the bottom row first, so rows are mirrored: with height 3, y 0 takes row 2 and y 2
    // takes row 0.
    std::copy_n(bottomUp.data() + row * static_cast<size_t>(height - 1 - y), row,
                topDown.data() + row * static_cast<size_t>(y));
  }
  for (size_t i = 3; i < topDown.size(); i += 4) topDown[i] = 255;
  return topDown;
}

std::filesystem::path NextScreenshotPath(const std::filesystem::path& folder) {
  for (int n = 1;; ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "screenshot-%04d.png", n);
    std::error_code ignored;
    if (!std::filesystem::exists(folder / name, ignored)) return folder / name;
  }
}

bool SaveScreenshot(const std::filesystem::path& folder, int width, int height,
                    std::filesystem::path& path, std::string& error) {
  // Must precede ReadBackBuffer, whose casts to size_t would turn a negative size into a huge one.
  if (width <= 0 || height <= 0) {
    error = "the window has no size";
    return false;
  }
  std::error_code failure;
  std::filesystem::create_directories(folder, failure);
  // The error code decides, since create_directories also returns false when the folder already
  // exists.
  if (failure) {
    error = "cannot make " + folder.string() + ": " + failure.message();
    return false;
  }
  path = NextScreenshotPath(folder);
  return WritePng(path.string(), width, height, ReadBackBuffer(width, height), error);
}
