// An RGBA picture in memory and the few things the filmstrips and the frame benchmark do
// with one: shrink it, compare two within a tolerance, and show where they differ.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct Picture {
  int Width = 0;
  int Height = 0;
  std::vector<uint8_t> Rgba;  // Width * Height pixels of 4 bytes, top row first

  Picture() = default;
  Picture(int width, int height, std::vector<uint8_t> rgba);
  Picture(int width, int height, uint8_t r, uint8_t g, uint8_t b);  // filled, opaque

  bool Valid() const;  // sizes positive and matching the buffer
  uint8_t* At(int x, int y) { return &Rgba[(static_cast<size_t>(y) * Width + x) * 4]; }
  const uint8_t* At(int x, int y) const { return &Rgba[(static_cast<size_t>(y) * Width + x) * 4]; }
};

struct PictureDifference {
  bool SameSize = false;
  size_t Pixels = 0;     // pixels compared
  size_t Differing = 0;  // pixels with a channel more than the tolerance apart
  int Largest = 0;       // largest difference of one channel over all pixels

  double DifferingShare() const { return Pixels ? static_cast<double>(Differing) / Pixels : 1; }
};

// Red, green and blue only: alpha is not part of what is shown.
PictureDifference ComparePictures(const Picture& a, const Picture& b, int tolerance);

// a, darkened, with every pixel that differs from b by more than the tolerance in red.
Picture DifferenceMap(const Picture& a, const Picture& b, int tolerance);

// Each factor x factor block of pixels becomes their rounded average; a margin narrower
// than a block is dropped.
Picture Shrink(const Picture& picture, int factor);

// Copies source into destination with its top left corner at (x, y), clipped.
void Paste(Picture& destination, const Picture& source, int x, int y);
