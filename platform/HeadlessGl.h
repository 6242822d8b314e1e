// An OpenGL context with no window and no X server (EGL surfaceless pbuffer on Mesa), for
// tests, benchmarks and tools that draw off screen and read the pixels back.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class HeadlessGl {
 public:
  HeadlessGl(int width, int height);
  ~HeadlessGl();
  HeadlessGl(const HeadlessGl&) = delete;
  HeadlessGl& operator=(const HeadlessGl&) = delete;

  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }
  int width() const { return width_; }
  int height() const { return height_; }

  // RGBA of one pixel, x from the left, y from the top of the picture.
  std::array<uint8_t, 4> Pixel(int x, int y) const;
  // The whole back buffer as RGBA rows, top row first.
  std::vector<uint8_t> ReadAll() const;

 private:
  int width_;
  int height_;
  void* display_ = nullptr;
  void* surface_ = nullptr;
  void* context_ = nullptr;
  std::string error_;
};
