// Makes the fifteen particle pictures: the digits and the miss word from a real font
// through FreeType, the balls, lights and glows from radial profiles; and one flipbook, a
// ball of fire over its life from noise and a radial profile, in flipbooks/, which the
// built-in effects do not load. Every picture is
// white or blue with its shape in the alpha channel, because the particles are drawn
// additively and tinted by their corner colours. The output is deterministic, so running
// the tool again reproduces the committed files byte for byte.
//
//   particle_pictures [output folder]      (default: Modeles/Particules)

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "texture/PngWriter.h"

namespace {

constexpr const char* kFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
constexpr float kPi = 3.14159265358979f;

// One channel of a picture, row by row, top row first.
struct Plane {
  int width = 0;
  int height = 0;
  std::vector<float> v;

  Plane(int w, int h) : width(w), height(h), v(static_cast<size_t>(w) * h, 0.0f) {}
  float& at(int x, int y) { return v[static_cast<size_t>(y) * width + x]; }
  float at(int x, int y) const { return v[static_cast<size_t>(y) * width + x]; }
};

struct Rgb {
  float r, g, b;
};

float clamp01(float x) {
  return std::clamp(x, 0.0f, 1.0f);
}

float smoothstep(float edge0, float edge1, float x) {
  const float t = clamp01((x - edge0) / (edge1 - edge0));
  return t * t * (3 - 2 * t);
}

Rgb mix(Rgb a, Rgb b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// Separable Gaussian blur with zero outside the picture.
Plane blur(const Plane& in, float sigma) {
  const int radius = static_cast<int>(std::ceil(sigma * 3));
  std::vector<float> kernel(static_cast<size_t>(2 * radius + 1));
  float sum = 0;
  for (int i = -radius; i <= radius; ++i) {
    kernel[static_cast<size_t>(i + radius)] = std::exp(-(i * i) / (2 * sigma * sigma));
    sum += kernel[static_cast<size_t>(i + radius)];
  }
  for (float& k : kernel) k /= sum;
  Plane across(in.width, in.height);
  for (int y = 0; y < in.height; ++y) {
    for (int x = 0; x < in.width; ++x) {
      float acc = 0;
      for (int i = -radius; i <= radius; ++i) {
        const int sx = x + i;
        if (sx >= 0 && sx < in.width) acc += in.at(sx, y) * kernel[static_cast<size_t>(i + radius)];
      }
      across.at(x, y) = acc;
    }
  }
  Plane out(in.width, in.height);
  for (int y = 0; y < in.height; ++y) {
    for (int x = 0; x < in.width; ++x) {
      float acc = 0;
      for (int i = -radius; i <= radius; ++i) {
        const int sy = y + i;
        if (sy >= 0 && sy < in.height)
          acc += across.at(x, sy) * kernel[static_cast<size_t>(i + radius)];
      }
      out.at(x, y) = acc;
    }
  }
  return out;
}

// A picture's edge must be fully transparent so the quad's border never shows.
void clearBorder(Plane& alpha) {
  for (int x = 0; x < alpha.width; ++x) alpha.at(x, 0) = alpha.at(x, alpha.height - 1) = 0;
  for (int y = 0; y < alpha.height; ++y) alpha.at(0, y) = alpha.at(alpha.width - 1, y) = 0;
}

bool save(const std::filesystem::path& folder, const std::string& name, const Plane& alpha,
          const std::vector<Rgb>& colour) {
  std::vector<uint8_t> rgba(alpha.v.size() * 4);
  for (size_t i = 0; i < alpha.v.size(); ++i) {
    const auto byte = [](float f) { return static_cast<uint8_t>(std::lround(clamp01(f) * 255)); };
    rgba[i * 4 + 0] = byte(colour[i].r);
    rgba[i * 4 + 1] = byte(colour[i].g);
    rgba[i * 4 + 2] = byte(colour[i].b);
    rgba[i * 4 + 3] = byte(alpha.v[i]);
  }
  std::string error;
  if (!WritePngSmallest((folder / name).string(), alpha.width, alpha.height, rgba, error)) {
    std::fprintf(stderr, "particle_pictures: %s\n", error.c_str());
    return false;
  }
  return true;
}

bool saveWhite(const std::filesystem::path& folder, const std::string& name, Plane alpha) {
  clearBorder(alpha);
  return save(folder, name, alpha, std::vector<Rgb>(alpha.v.size(), Rgb{1, 1, 1}));
}

// --- Glyphs -------------------------------------------------------------------------------

class Font {
 public:
  bool open(const char* path, std::string& error) {
    if (FT_Init_FreeType(&library_)) {
      error = "FreeType does not start";
      return false;
    }
    if (FT_New_Face(library_, path, 0, &face_)) {
      error = std::string("cannot open the font ") + path;
      return false;
    }
    return true;
  }
  ~Font() {
    if (face_) FT_Done_Face(face_);
    if (library_) FT_Done_FreeType(library_);
  }
  FT_Face face() const { return face_; }

 private:
  FT_Library library_ = nullptr;
  FT_Face face_ = nullptr;
};

struct Ink {
  int left = 1 << 30, top = 1 << 30, right = -(1 << 30), bottom = -(1 << 30);
};

// Draws the text's coverage with its baseline at y = 0 into a large scratch plane whose
// origin is (offset, offset), and returns that plane with the ink's bounding box.
Plane drawText(FT_Face face, const std::u32string& text, int pixelSize, Ink& ink) {
  constexpr int kScratch = 1024;
  constexpr int kOrigin = 512;
  Plane scratch(kScratch, kScratch);
  FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixelSize));
  int pen = 0;
  for (char32_t c : text) {
    if (FT_Load_Char(face, c, FT_LOAD_RENDER)) continue;
    const FT_GlyphSlot g = face->glyph;
    const FT_Bitmap& bitmap = g->bitmap;
    for (unsigned row = 0; row < bitmap.rows; ++row) {
      for (unsigned col = 0; col < bitmap.width; ++col) {
        const int x = kOrigin / 2 + pen + g->bitmap_left + static_cast<int>(col);
        const int y = kOrigin - g->bitmap_top + static_cast<int>(row);
        const float cover = bitmap.buffer[row * static_cast<unsigned>(bitmap.pitch) + col] / 255.0f;
        if (cover <= 0 || x < 0 || y < 0 || x >= kScratch || y >= kScratch) continue;
        scratch.at(x, y) = std::max(scratch.at(x, y), cover);
        ink.left = std::min(ink.left, x);
        ink.right = std::max(ink.right, x + 1);
        ink.top = std::min(ink.top, y);
        ink.bottom = std::max(ink.bottom, y + 1);
      }
    }
    pen += static_cast<int>(g->advance.x >> 6);
  }
  return scratch;
}

// The text centred in a width x height picture: a crisp core with a soft rim, and a faint
// halo around it so the number still reads when it flies over the bright burst.
Plane textPicture(FT_Face face, const std::u32string& text, int pixelSize, int width, int height,
                  int baselineFromBottom) {
  Ink ink;
  const Plane scratch = drawText(face, text, pixelSize, ink);
  Plane glyphs(width, height);
  const int dx = (width - (ink.right - ink.left)) / 2 - ink.left;
  const int dy = (height - baselineFromBottom) - 512;  // baseline placed, not the ink centre
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const int sx = x - dx;
      const int sy = y - dy;
      if (sx >= 0 && sy >= 0 && sx < scratch.width && sy < scratch.height)
        glyphs.at(x, y) = scratch.at(sx, sy);
    }
  }
  const Plane core = blur(glyphs, 0.8f);
  const Plane halo = blur(glyphs, 5.0f);
  Plane alpha(width, height);
  constexpr float kEdgeFade = 8;  // pixels: the halo thins out before the picture's edge
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const float c = clamp01(core.at(x, y) * 1.15f);
      const float h = clamp01(halo.at(x, y) * 0.55f);
      const float edge = static_cast<float>(std::min({x, y, width - 1 - x, height - 1 - y}));
      alpha.at(x, y) = (1 - (1 - c) * (1 - h)) * smoothstep(0, kEdgeFade, edge);
    }
  }
  return alpha;
}

// --- Radial pictures ----------------------------------------------------------------------

// Calls f(x, y, r) for every pixel with x, y in -1..1 from the centre and r the radius.
template <typename F>
void forEachPixel(int size, F f) {
  for (int py = 0; py < size; ++py) {
    for (int px = 0; px < size; ++px) {
      const float x = (px + 0.5f) / size * 2 - 1;
      const float y = (py + 0.5f) / size * 2 - 1;
      f(static_cast<size_t>(py) * size + px, x, y, std::sqrt(x * x + y * y));
    }
  }
}

// A glowing blue orb: a white-blue hot spot above and left of the centre, a saturated blue
// body with a soft rim, and a thin blue glow fading out before the picture's edge.
bool blueBall(const std::filesystem::path& folder, int size) {
  Plane alpha(size, size);
  std::vector<Rgb> colour(alpha.v.size());
  const Rgb hot{0.85f, 0.95f, 1.0f}, body{0.15f, 0.45f, 1.0f}, rim{0.05f, 0.2f, 1.0f};
  forEachPixel(size, [&](size_t i, float x, float y, float r) {
    const float ball = 1 - smoothstep(0.5f, 0.62f, r);
    const float glow = 0.45f * std::pow(clamp01(1 - r), 2.2f);
    const float hx = x + 0.18f, hy = y + 0.2f;
    const float highlight = std::exp(-(hx * hx + hy * hy) / (2 * 0.16f * 0.16f));
    alpha.v[i] = clamp01(std::max(ball * (0.75f + 0.25f * highlight), glow));
    Rgb c = mix(body, rim, smoothstep(0.3f, 0.62f, r));
    colour[i] = mix(c, hot, highlight * ball);
  });
  clearBorder(alpha);
  return save(folder, "boulebleue1.png", alpha, colour);
}

// A white light: a small hot core inside a wide, slowly falling halo.
bool light(const std::filesystem::path& folder, int size) {
  Plane alpha(size, size);
  forEachPixel(size, [&](size_t i, float, float, float r) {
    const float core = std::exp(-(r * r) / (2 * 0.09f * 0.09f));
    const float halo = std::pow(clamp01(1 - r), 2.5f);
    alpha.v[i] = clamp01(core + 0.7f * halo);
  });
  return saveWhite(folder, "lumiere1.png", alpha);
}

// A twinkle: a bright point with four long spikes and four short diagonal ones.
bool twinkle(const std::filesystem::path& folder, int size) {
  Plane alpha(size, size);
  const auto spike = [](float along, float across, float width) {
    const float a = std::fabs(along);
    const float w = width * (1 - a) + 0.004f;
    return std::pow(clamp01(1 - a), 1.6f) * std::exp(-(across * across) / (2 * w * w));
  };
  forEachPixel(size, [&](size_t i, float x, float y, float r) {
    const float c = kPi / 4;
    const float u = (x + y) * std::cos(c), v = (y - x) * std::cos(c);
    const float cross = std::max(spike(x, y, 0.08f), spike(y, x, 0.08f));
    const float diagonal = 0.6f * std::max(spike(u * 1.8f, v, 0.04f), spike(v * 1.8f, u, 0.04f));
    const float core = std::exp(-(r * r) / (2 * 0.12f * 0.12f));
    const float halo = 0.45f * std::pow(clamp01(1 - r * 1.6f), 2.0f);
    alpha.v[i] = clamp01(std::max({cross, diagonal, core}) + halo);
  });
  return saveWhite(folder, "clign.png", alpha);
}

// A round glow to lie on the ground: an even disc that thins out smoothly to its rim, with a
// slightly brighter ring so it reads as a pool of light rather than a blot.
bool groundGlow(const std::filesystem::path& folder, int size) {
  Plane alpha(size, size);
  forEachPixel(size, [&](size_t i, float, float, float r) {
    const float disc = std::pow(clamp01(1 - r * r), 1.5f) * (1 - smoothstep(0.8f, 0.98f, r));
    const float ring = 0.35f * std::exp(-((r - 0.62f) * (r - 0.62f)) / (2 * 0.1f * 0.1f));
    alpha.v[i] = clamp01(0.75f * disc + ring * (1 - smoothstep(0.85f, 0.98f, r)));
  });
  return saveWhite(folder, "lueur2.png", alpha);
}

// --- The flipbook --------------------------------------------------------------------------

// Smooth value noise in three dimensions from a hashed lattice, 0 to 1: the same numbers on
// every machine, so the flipbook is made again byte for byte.
float lattice(int x, int y, int z) {
  uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u +
               static_cast<uint32_t>(z) * 2147483647u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return static_cast<float>((h ^ (h >> 16)) & 0xFFFF) / 65535.0f;
}

float valueNoise(float x, float y, float z) {
  const float fx = std::floor(x), fy = std::floor(y), fz = std::floor(z);
  const int ix = static_cast<int>(fx), iy = static_cast<int>(fy), iz = static_cast<int>(fz);
  const float tx = smoothstep(0, 1, x - fx), ty = smoothstep(0, 1, y - fy),
              tz = smoothstep(0, 1, z - fz);
  const auto lerp = [](float a, float b, float t) { return a + (b - a) * t; };
  float layers[2];
  for (int k = 0; k < 2; ++k) {
    const float top = lerp(lattice(ix, iy, iz + k), lattice(ix + 1, iy, iz + k), tx);
    const float bottom = lerp(lattice(ix, iy + 1, iz + k), lattice(ix + 1, iy + 1, iz + k), tx);
    layers[k] = lerp(top, bottom, ty);
  }
  return lerp(layers[0], layers[1], tz);
}

// Four octaves, each half as strong and twice as fine.
float turbulence(float x, float y, float z) {
  float sum = 0, weight = 0.5f, scale = 1;
  for (int octave = 0; octave < 4; ++octave) {
    sum += weight * valueNoise(x * scale, y * scale, z * scale + 17.0f * octave);
    weight /= 2;
    scale *= 2;
  }
  return sum / 0.9375f;
}

// A ball of fire over its life, as 8 x 4 frames of 128 x 128 pixels read left to right, the
// top row first: a white-hot core that swells, billows upwards through rising turbulence,
// cools through yellow and orange to red and thins to nothing. White-hot to red in colour and
// its shape in the alpha channel, for additive drawing; every frame's edge is transparent.
bool fireFlipbook(const std::filesystem::path& folder) {
  constexpr int kColumns = 8, kRows = 4, kSide = 128;
  Plane alpha(kColumns * kSide, kRows * kSide);
  std::vector<Rgb> colour(alpha.v.size());
  const Rgb white{1.0f, 0.97f, 0.85f}, yellow{1.0f, 0.8f, 0.3f}, orange{1.0f, 0.45f, 0.08f},
      red{0.7f, 0.12f, 0.03f};
  for (int frame = 0; frame < kColumns * kRows; ++frame) {
    const float t = static_cast<float>(frame) / (kColumns * kRows - 1);  // 0 to 1 over the life
    const float radius = 0.45f + 0.45f * std::sqrt(t);
    const float fade = std::pow(1 - t, 0.9f);
    Plane one(kSide, kSide);
    forEachPixel(kSide, [&](size_t i, float x, float y, float r) {
      // Rising: the noise moves up as the fire ages, and the top edge reaches farther.
      const float n = turbulence(x * 2.2f + 3, y * 2.2f + 2.5f * t + 5, t * 2.5f);
      const float edge = radius * (1 + 0.9f * (n - 0.5f) - 0.15f * y);
      const float body = (1 - smoothstep(edge * 0.55f, edge, r)) * (1 - smoothstep(0.8f, 0.97f, r));
      const float grain = clamp01(0.15f + 1.4f * n * n + 0.6f * (1 - t) * (1 - r / radius));
      const float density = clamp01(body * grain * fade);
      const float heat = clamp01(density * (1.5f - 1.2f * t) + 0.3f * (1 - t) - 0.15f);
      one.v[i] = density;
      const size_t at =
          static_cast<size_t>((frame / kColumns) * kSide + static_cast<int>(i) / kSide) *
              static_cast<size_t>(alpha.width) +
          static_cast<size_t>((frame % kColumns) * kSide + static_cast<int>(i) % kSide);
      colour[at] = heat > 0.66f   ? mix(yellow, white, (heat - 0.66f) / 0.34f)
                   : heat > 0.33f ? mix(orange, yellow, (heat - 0.33f) / 0.33f)
                                  : mix(red, orange, heat / 0.33f);
    });
    clearBorder(one);
    for (int y = 0; y < kSide; ++y) {
      for (int x = 0; x < kSide; ++x) {
        alpha.at((frame % kColumns) * kSide + x, (frame / kColumns) * kSide + y) = one.at(x, y);
      }
    }
  }
  std::filesystem::create_directories(folder / "flipbooks");
  return save(folder, "flipbooks/fire.png", alpha, colour);
}

// --- Sizes --------------------------------------------------------------------------------
// Particle sizes are these pixels divided by each recipe's divisor, and the scene shows
// about 31 pixels per world unit at the starting camera distance of 30.
constexpr int kDigitWidth = 96;    // / 110: 0.87 units apart, so numbers keep together
constexpr int kDigitHeight = 128;  // / 110: 1.16 units, a little taller than a cube
constexpr int kDigitPixelSize = 128;
constexpr int kBaseline = 16;
constexpr int kMissWidth = 336;     // / 110: 3.05 x 1.16 units
constexpr int kMissPixelSize = 96;  // smaller than the digits: the accent needs room
constexpr int kBlueBall = 512;      // / 800: 0.64-unit balls; / 200: 2.6-unit lights
constexpr int kLight = 256;         // drawn at the blue ball's size; resolution only
constexpr int kTwinkle = 256;       // drawn at the blue ball's size / 500 / s: 0.35 to 1 unit
constexpr int kGlow = 160;          // / 45 / s: 0.9 to 3.6 units across

bool textPictures(const std::filesystem::path& folder) {
  Font font;
  std::string error;
  if (!font.open(kFontPath, error)) {
    std::fprintf(stderr, "particle_pictures: %s\n", error.c_str());
    return false;
  }
  for (int d = 0; d <= 9; ++d) {
    const std::u32string digit(1, static_cast<char32_t>(U'0' + d));
    const Plane alpha =
        textPicture(font.face(), digit, kDigitPixelSize, kDigitWidth, kDigitHeight, kBaseline);
    if (!saveWhite(folder, std::to_string(d) + ".png", alpha)) return false;
  }
  // "RATÉ": missed. The accent fits in the same height as the digits.
  const Plane miss =
      textPicture(font.face(), U"RAT\u00C9", kMissPixelSize, kMissWidth, kDigitHeight, kBaseline);
  return saveWhite(folder, "rate.png", miss);
}

}  // namespace

int main(int argc, char** argv) {
  const std::filesystem::path folder = argc > 1 ? argv[1] : "Modeles/Particules";
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) {
    std::fprintf(stderr, "particle_pictures: cannot make %s: %s\n", folder.c_str(),
                 ec.message().c_str());
    return 1;
  }
  const bool ok = textPictures(folder) && blueBall(folder, kBlueBall) && light(folder, kLight) &&
                  twinkle(folder, kTwinkle) && groundGlow(folder, kGlow) && fireFlipbook(folder);
  if (!ok) return 1;
  std::printf(
      "particle_pictures: fifteen pictures and the flipbook flipbooks/fire.png written "
      "to %s\n",
      folder.c_str());
  return 0;
}
