/*
 * Holds the pixel work on RGBA buffers: filling, comparing, shrinking and pasting. Comparison and
 * the difference map share one measure, the largest gap of a colour channel, so a pixel counted as
 * differing is also a pixel painted red.
 */
#include "tools/filmstrip/Picture.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

Picture::Picture(int width, int height, std::vector<uint8_t> rgba)
    : Width(width), Height(height), Rgba(std::move(rgba)) {}

// A negative size counts as 0 here, which leaves an empty buffer that Valid() turns down.
Picture::Picture(int width, int height, uint8_t r, uint8_t g, uint8_t b)
    : Width(width), Height(height) {
  Rgba.resize(static_cast<size_t>(std::max(width, 0)) * static_cast<size_t>(std::max(height, 0)) *
              4);
  for (size_t i = 0; i < Rgba.size(); i += 4) {
    Rgba[i] = r;
    Rgba[i + 1] = g;
    Rgba[i + 2] = b;
    Rgba[i + 3] = 255;
  }
}

bool Picture::Valid() const {
  return Width > 0 && Height > 0 &&
         Rgba.size() == static_cast<size_t>(Width) * static_cast<size_t>(Height) * 4;
}

namespace {

int largestChannelDifference(const uint8_t* p, const uint8_t* q) {
  int largest = 0;
  for (int c = 0; c < 3; ++c) largest = std::max(largest, std::abs(p[c] - q[c]));
  return largest;
}

}  // namespace

PictureDifference ComparePictures(const Picture& a, const Picture& b, int tolerance) {
  PictureDifference result;
  // With an invalid picture or unequal sizes Pixels stays 0, and DifferingShare() then answers 1:
  // wholly different.
  result.SameSize = a.Valid() && b.Valid() && a.Width == b.Width && a.Height == b.Height;
  if (!result.SameSize) return result;
  result.Pixels = static_cast<size_t>(a.Width) * a.Height;
  for (size_t i = 0; i < a.Rgba.size(); i += 4) {
    const int d = largestChannelDifference(&a.Rgba[i], &b.Rgba[i]);
    result.Largest = std::max(result.Largest, d);
    if (d > tolerance) ++result.Differing;
  }
  return result;
}

Picture DifferenceMap(const Picture& a, const Picture& b, int tolerance) {
  // The map starts as a copy of a, so p still holds a's colours when it is compared. When the
  // sizes do not match, b is not read and the whole map is just darkened.
  Picture map = a;
  const bool comparable = ComparePictures(a, b, tolerance).SameSize;
  for (size_t i = 0; i < map.Rgba.size(); i += 4) {
    uint8_t* p = &map.Rgba[i];
    if (comparable && largestChannelDifference(p, &b.Rgba[i]) > tolerance) {
      p[0] = 255, p[1] = 0, p[2] = 0;
    } else {
      for (int c = 0; c < 3; ++c) p[c] = static_cast<uint8_t>(p[c] / 3);
    }
  }
  return map;
}

Picture Shrink(const Picture& picture, int factor) {
  if (factor <= 1) return picture;
  // Integer division drops the margin: 1024 wide at factor 3 gives 341 columns, and the last
  // source column is left out.
  Picture small(picture.Width / factor, picture.Height / factor, 0, 0, 0);
  const int area = factor * factor;
  for (int y = 0; y < small.Height; ++y) {
    for (int x = 0; x < small.Width; ++x) {
      int sum[4] = {0, 0, 0, 0};
      for (int dy = 0; dy < factor; ++dy) {
        for (int dx = 0; dx < factor; ++dx) {
          const uint8_t* p = picture.At(x * factor + dx, y * factor + dy);
          for (int c = 0; c < 4; ++c) sum[c] += p[c];
        }
      }
      uint8_t* q = small.At(x, y);
      // Half the area added first rounds to nearest: at factor 2 a sum of 10 gives (10 + 2) / 4 =
      // 3.
      for (int c = 0; c < 4; ++c) q[c] = static_cast<uint8_t>((sum[c] + area / 2) / area);
    }
  }
  return small;
}

void Paste(Picture& destination, const Picture& source, int x, int y) {
  for (int row = 0; row < source.Height; ++row) {
    // The corner may be negative or the source larger than the destination; CentreSquare crops by
    // relying on this clipping.
    const int ty = y + row;
    if (ty < 0 || ty >= destination.Height) continue;
    for (int column = 0; column < source.Width; ++column) {
      const int tx = x + column;
      if (tx < 0 || tx >= destination.Width) continue;
      std::copy_n(source.At(column, row), 4, destination.At(tx, ty));
    }
  }
}
