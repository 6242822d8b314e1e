// Decode times of our readers against references measured in the same run, on the same
// 2048 x 2048 pictures: a plain copy of the file's bytes into a new buffer (the floor no
// reader can go below) and stb_image for BMP and TGA, the bare libraries (libpng, libjpeg
// decoding into a plain buffer) for PNG and JPEG, stb_image there too for information.
// Usage: bench_image_decode [ROUNDS]
#include <png.h>
#include <stb_image.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "texture/JpegLib.h"
#include "texture/TGLTexture.h"
#include "tools/encoders/Encoders.h"

namespace {

constexpr int kSide = 2048;

// A picture with smooth gradients and a little noise, so that PNG and JPEG have real work.
Bytes makePicture() {
  Bytes rgba(static_cast<size_t>(kSide) * kSide * 4);
  // The fixed seed gives the same picture on every run, so the encoded files do not vary with the
  // noise.
  uint32_t seed = 12345;
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) {
      seed = seed * 1103515245 + 12345;
      // The top four bits give 0 to 15, so the noise runs from -8 to 7. The low bits of such a
      // generator repeat after a few steps and would draw a pattern.
      const int noise = static_cast<int>(seed >> 28) - 8;
      uint8_t* p = &rgba[(static_cast<size_t>(y) * kSide + x) * 4];
      // x / 8 spans 0 to 255 over the width, and the noise can push it past either end: without
      // the clamp, -8 at the left edge would wrap to 248.
      p[0] = static_cast<uint8_t>(std::clamp(x / 8 + noise, 0, 255));
      p[1] = static_cast<uint8_t>(std::clamp(y / 8 + noise, 0, 255));
      p[2] = static_cast<uint8_t>(((x * y) >> 12) & 0xFF);
      // x + y is at most 4094, which shifts down to 127, so alpha falls from 255 to 128 and no
      // pixel is fully transparent.
      p[3] = static_cast<uint8_t>(255 - (((x + y) >> 5) & 0x7F));
    }
  }
  return rgba;
}

const uint8_t* pixelAt(const Bytes& rgba, int x, int y) {
  return &rgba[(static_cast<size_t>(y) * kSide + x) * 4];
}

BmpFields bmp24(const Bytes& rgba) {
  BmpFields s;
  s.width = s.height = kSide;
  s.bits = 24;
  for (int r = 0; r < kSide; ++r) {
    Bytes row;
    for (int x = 0; x < kSide; ++x) {
      // BMP stores the bottom row first, so file row 0 is picture row 2047; the bytes go in as
      // blue, green, red.
      const uint8_t* p = pixelAt(rgba, x, kSide - 1 - r);
      row.insert(row.end(), {p[2], p[1], p[0]});
    }
    s.rows.push_back(std::move(row));
  }
  return s;
}

BmpFields bmp8(const Bytes& rgba) {
  BmpFields s;
  s.width = s.height = kSide;
  s.bits = 8;
  for (int n = 0; n < 256; ++n) {  // 3-3-2 bits of red, green, blue
    // Palette entries are blue, green, red and a spare zero. Two bits times 85 reach 255, while
    // three bits times 36 stop at 252.
    s.palette.push_back(
        {uint8_t((n & 3) * 85), uint8_t(((n >> 2) & 7) * 36), uint8_t((n >> 5) * 36), 0});
  }
  for (int r = 0; r < kSide; ++r) {
    Bytes row;
    for (int x = 0; x < kSide; ++x) {
      const uint8_t* p = pixelAt(rgba, x, kSide - 1 - r);
      // The index must pack the bits the way the palette loop unpacks them: red 200, green 100,
      // blue 50 give 192 + 12 + 0 = 204, whose entry is red 216, green 108, blue 0.
      row.push_back(static_cast<uint8_t>((p[0] >> 5) << 5 | (p[1] >> 5) << 2 | p[2] >> 6));
    }
    s.rows.push_back(std::move(row));
  }
  return s;
}

TgaFields tga32(const Bytes& rgba) {
  TgaFields s;
  s.width = s.height = kSide;
  s.bits = 32;
  for (int r = 0; r < kSide; ++r) {
    for (int x = 0; x < kSide; ++x) {
      const uint8_t* p = pixelAt(rgba, x, kSide - 1 - r);
      // Same bottom-up order as the BMP pictures, but with alpha kept and all pixels in one run
      // instead of a list of rows.
      s.pixels.insert(s.pixels.end(), {p[2], p[1], p[0], p[3]});
    }
  }
  return s;
}

PngFields pngRgba(const Bytes& rgba) {
  PngFields s;
  s.width = s.height = kSide;
  s.colourType = PNG_COLOR_TYPE_RGB_ALPHA;
  // PNG rows run from the top down in RGBA order, so each is copied from the picture unchanged.
  for (int y = 0; y < kSide; ++y)
    s.rows.emplace_back(pixelAt(rgba, 0, y), pixelAt(rgba, 0, y) + kSide * 4);
  return s;
}

Bytes jpegRgb(const Bytes& rgba) {
  Bytes rgb;
  rgb.reserve(static_cast<size_t>(kSide) * kSide * 3);
  // JPEG has no alpha channel, so every fourth byte is dropped.
  for (size_t i = 0; i < rgba.size(); i += 4)
    rgb.insert(rgb.end(), {rgba[i], rgba[i + 1], rgba[i + 2]});
  return EncodeJpeg(kSide, kSide, 3, rgb, 90);
}

// The bare libraries, decoding the file as it stands into one plain buffer.
size_t bareLibpng(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, file);
  png_read_info(png, info);
  // No transformation is requested, so this is the row size of the file's own pixel format.
  const size_t rowBytes = png_get_rowbytes(png, info);
  const png_uint_32 height = png_get_image_height(png, info);
  // The buffer is left uninitialised, so the reference time does not include filling it with
  // zeros.
  auto buffer = std::make_unique_for_overwrite<uint8_t[]>(rowBytes * height);
  // png_read_image wants one pointer per row; these all lead into the single buffer, which
  // therefore has to outlive the call.
  std::vector<png_bytep> rows(height);
  for (png_uint_32 y = 0; y < height; ++y) rows[y] = buffer.get() + y * rowBytes;
  png_read_image(png, rows.data());
  // Reads the chunks after the pixels too, so the whole file is consumed.
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(file);
  return rowBytes * height;
}

size_t bareLibjpeg(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  jpeg_decompress_struct cinfo{};
  jpeg_error_mgr errors{};
  // The standard error manager ends the process on a fatal error, so a broken file cannot yield a
  // time.
  cinfo.err = jpeg_std_error(&errors);
  jpeg_create_decompress(&cinfo);
  jpeg_stdio_src(&cinfo, file);
  jpeg_read_header(&cinfo, TRUE);
  jpeg_start_decompress(&cinfo);
  // The output size is settled only by jpeg_start_decompress, so it is read after that call.
  const size_t rowBytes = static_cast<size_t>(cinfo.output_width) * cinfo.output_components;
  auto buffer = std::make_unique_for_overwrite<uint8_t[]>(rowBytes * cinfo.output_height);
  while (cinfo.output_scanline < cinfo.output_height) {
    // The library advances output_scanline as it delivers lines, so it serves both as the loop's
    // counter and as the row's place in the buffer.
    JSAMPROW row = buffer.get() + cinfo.output_scanline * rowBytes;
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  std::fclose(file);
  return rowBytes * cinfo.output_height;
}

size_t stb(const std::string& path) {
  int w = 0, h = 0, n = 0;
  // The 4 asks for four channels whatever the file holds, so 24-bit, palette and JPEG pictures are
  // expanded to RGBA here.
  stbi_uc* pixels = stbi_load(path.c_str(), &w, &h, &n, 4);
  // A failed decode stops the benchmark, since it would otherwise count as a very fast one.
  if (!pixels) std::abort();
  stbi_image_free(pixels);
  return static_cast<size_t>(w) * h * 4;
}

// The floor: the file's bytes copied once into a new buffer, the least that a reader of the
// file has to do before it converts anything.
size_t plainCopy(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  std::fseek(file, 0, SEEK_END);
  const size_t size = static_cast<size_t>(std::ftell(file));
  std::rewind(file);
  auto buffer = std::make_unique_for_overwrite<uint8_t[]>(size);
  if (std::fread(buffer.get(), 1, size, file) != size) std::abort();
  std::fclose(file);
  return size;
}

size_t ours(const std::string& path) {
  // A new texture object for each call, so its construction and destruction are part of the
  // measured time.
  TGLTexture t;
  if (!t.LoadImage(path)) std::abort();
  return static_cast<size_t>(t.Width) * t.Height * 4;
}

// Takes a copy because it sorts. The list must not be empty; an even count gives the upper of the
// two middle values, the third smallest of four.
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// One comparison to time. goal is the largest allowed ratio of our time to the reference's, and 0
// means the row is only reported.
struct Row {
  const char* picture;
  std::string path;
  const char* referenceName;
  std::function<size_t(const std::string&)> reference;
  double goal;
};

}  // namespace

int main(int argc, char** argv) {
  // Text that is not a number reads as 0 and is raised to 1, so each median has at least one time
  // to work on.
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
  TempDir dir;
  const Bytes picture = makePicture();
  const std::string bmp24Path = dir.Write("p24.bmp", EncodeBmp(bmp24(picture)));
  const std::string bmp8Path = dir.Write("p8.bmp", EncodeBmp(bmp8(picture)));
  const std::string tgaPath = dir.Write("p32.tga", EncodeTga(tga32(picture)));
  const std::string pngPath = dir.Write("rgba.png", EncodePng(pngRgba(picture)));
  const std::string jpegPath = dir.Write("p.jpg", jpegRgb(picture));
  // A picture with two references has two rows, and our reader is timed again for each, so both
  // sides of a ratio come from the same stretch of the run.
  const Row rows[] = {
      {"BMP 24-bit", bmp24Path, "copy floor", plainCopy, 2.0},
      {"BMP 24-bit", bmp24Path, "stb_image", stb, 0.8},
      {"BMP 8-bit palette", bmp8Path, "copy floor", plainCopy, 2.0},
      {"BMP 8-bit palette", bmp8Path, "stb_image", stb, 0.8},
      {"TGA 32-bit", tgaPath, "copy floor", plainCopy, 2.0},
      {"TGA 32-bit", tgaPath, "stb_image", stb, 0.8},
      {"PNG RGBA", pngPath, "bare libpng", bareLibpng, 1.02},
      {"PNG RGBA", pngPath, "stb_image", stb, 0},
      {"JPEG", jpegPath, "bare libjpeg", bareLibjpeg, 1.05},
      {"JPEG", jpegPath, "stb_image", stb, 0},
  };
  std::printf("%d x %d pictures, median of %d rounds, ours and the reference alternating\n", kSide,
              kSide, rounds);
  std::printf("%-18s %-13s %10s %10s %7s  %s\n", "picture", "reference", "ours ms", "ref ms",
              "ratio", "goal");
  bool allMet = true;
  for (const Row& row : rows) {
    std::vector<double> oursMs, referenceMs;
    const auto time = [&](const std::function<size_t(const std::string&)>& decode) {
      const auto start = std::chrono::steady_clock::now();
      decode(row.path);
      return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
          .count();
    };
    time(ours), time(row.reference);  // warm the file cache and the allocator
    // Taking turns spreads a change in the machine's speed over both sides instead of letting it
    // fall on one.
    for (int r = 0; r < rounds; ++r) {
      oursMs.push_back(time(ours));
      referenceMs.push_back(time(row.reference));
    }
    const double o = median(oursMs), ref = median(referenceMs), ratio = o / ref;
    // With 12 ms for ours and 10 ms for the reference the ratio is 1.2, which meets a goal of 2.0
    // but misses 1.05.
    const bool met = row.goal == 0 || ratio <= row.goal;
    allMet = allMet && met;
    std::printf("%-18s %-13s %10.2f %10.2f %7.3f  %s\n", row.picture, row.referenceName, o, ref,
                ratio,
                row.goal == 0 ? "(for information)"
                : met         ? "met"
                              : "NOT MET");
  }
  // The exit status lets a script see a missed goal; rows without one cannot cause a failure.
  return allMet ? 0 : 1;
}
