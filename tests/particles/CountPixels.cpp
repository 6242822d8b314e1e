// Counts the pixels of a screenshot that match a colour class, for the end-to-end tests of
// the real program: quicker and plainer than doing it with ImageMagick's -fx.
//
//   count_pixels <png> <blue|white|yellow|red|green|black|particle> [left top right bottom]
//
// blue:     blue clearly above red and green (the burst)
// yellow:   the debug quads
// white:    the cube lines
// red:      red above green and blue (an F1 number; its weakest colour, red 0.5 and green
//           0.4 at alpha 0.9 added to the grey, leaves red only about 23 above green)
// green:    green above red and blue (a picture of a test's own)
// black:    the black background
// particle: anything neither the grey background nor the white cube lines
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

using Test = std::function<bool(int r, int g, int b)>;

const std::map<std::string, Test>& classes() {
  static const std::map<std::string, Test> all = {
      {"blue", [](int r, int g, int b) { return b > r + 30 && b > g + 15; }},
      {"white", [](int r, int g, int b) { return r > 250 && g > 250 && b > 250; }},
      {"yellow", [](int r, int g, int b) { return r > 200 && g > 200 && b < 80; }},
      {"red", [](int r, int g, int b) { return r > g + 15 && r > b + 15; }},
      {"green", [](int r, int g, int b) { return g > r + 15 && g > b + 15; }},
      {"black", [](int r, int g, int b) { return r < 8 && g < 8 && b < 8; }},
      {"particle",
       [](int r, int g, int b) {
         const bool grey =
             std::abs(r - 128) <= 3 && std::abs(g - 128) <= 3 && std::abs(b - 128) <= 3;
         const bool white = r > 250 && g > 250 && b > 250;
         return !grey && !white;
       }},
  };
  return all;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && argc != 7) {
    std::fprintf(stderr, "usage: count_pixels <png> <class> [left top right bottom]\n");
    return 2;
  }
  const auto found = classes().find(argv[2]);
  if (found == classes().end()) {
    std::fprintf(stderr, "count_pixels: unknown class %s\n", argv[2]);
    return 2;
  }
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, argv[1])) {
    std::fprintf(stderr, "count_pixels: %s: %s\n", argv[1], image.message);
    return 2;
  }
  image.format = PNG_FORMAT_RGB;
  std::vector<png_byte> rgb(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) {
    std::fprintf(stderr, "count_pixels: %s: %s\n", argv[1], image.message);
    return 2;
  }
  const int width = static_cast<int>(image.width), height = static_cast<int>(image.height);
  int left = 0, top = 0, right = width, bottom = height;
  if (argc == 7) {
    left = std::max(0, std::atoi(argv[3]));
    top = std::max(0, std::atoi(argv[4]));
    right = std::min(width, std::atoi(argv[5]));
    bottom = std::min(height, std::atoi(argv[6]));
  }
  long count = 0;
  for (int y = top; y < bottom; ++y) {
    for (int x = left; x < right; ++x) {
      const png_byte* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
      if (found->second(p[0], p[1], p[2])) ++count;
    }
  }
  std::printf("%ld\n", count);
  return 0;
}
