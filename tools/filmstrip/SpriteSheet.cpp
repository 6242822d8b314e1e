#include "tools/filmstrip/SpriteSheet.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "texture/PngWriter.h"
#include "tools/filmstrip/EffectRun.h"
#include "tools/filmstrip/Framing.h"

namespace {

constexpr double kLongestLife = 30;  // seconds: a run that never ends stops here

// For each pixel of the smaller side, the pixels of the larger one it covers and how much
// of each, summing to 1.
struct Share {
  int From;
  double Weight;
};

std::vector<std::vector<Share>> shares(int large, int small) {
  std::vector<std::vector<Share>> all(static_cast<size_t>(small));
  const double step = static_cast<double>(large) / small;
  for (int i = 0; i < small; ++i) {
    const double begin = i * step, end = (i + 1) * step;
    for (int j = static_cast<int>(begin); j < large && j < end; ++j) {
      const double overlap = std::min<double>(end, j + 1) - std::max<double>(begin, j);
      if (overlap > 0) all[static_cast<size_t>(i)].push_back({j, overlap / step});
    }
  }
  return all;
}

uint8_t level(double value) {
  return static_cast<uint8_t>(std::clamp(std::lround(value), 0L, 255L));
}

std::vector<double> evenTimesAfterKey(const FilmstripOptions& options) {
  std::vector<double> times;
  for (int k = 1; k <= kLongestLife * options.FramesPerSecond; ++k) {
    times.push_back(static_cast<double>(k) / options.FramesPerSecond);
  }
  return times;
}

double roundToMicroseconds(double seconds) {
  return std::round(seconds * 1e6) / 1e6;
}

// Spaced times played at a whole number of frames a second; one frame plays at 1.
int framesPerSecondOf(const std::vector<double>& times) {
  if (times.size() < 2) return 1;
  const double span = times.back() - times.front();
  return static_cast<int>(std::max(1L, std::lround((times.size() - 1) / span)));
}

// The frames on one background: the centre square of each, at the asked size.
bool renderFrames(const FilmstripOptions& options, const EffectDescription& described,
                  const std::vector<double>& times, Background background,
                  std::vector<Picture>& frames, std::string& error) {
  RunLook look;
  look.Cubes = false;
  look.Ground = background;
  const auto capture = [&](OffscreenScene& rig, double) {
    const Picture frame(OffscreenScene::kWidth, OffscreenScene::kHeight, rig.CaptureFrame());
    frames.push_back(Resample(CentreSquare(frame), options.FrameSize));
    return true;
  };
  return RunEffect(options, described, times, look, capture, error);
}

// A TOML basic string.
std::string quoted(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    if (static_cast<unsigned char>(c) < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04X", static_cast<unsigned>(c));
      out += escaped;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::string effectName(const FilmstripOptions& options) {
  if (!options.EffectFile.empty()) return std::filesystem::path(options.EffectFile).filename();
  std::string name = "F" + std::to_string(options.Key);
  if (options.Number) name += " " + std::to_string(*options.Number);
  return name;
}

bool writeFrames(const FilmstripOptions& options, const BakedEffect& baked,
                 std::vector<std::string>& written, std::string& error) {
  std::error_code problem;
  std::filesystem::create_directories(options.FramesFolder, problem);
  if (problem) {
    error = options.FramesFolder + ": cannot make the folder (" + problem.message() + ")";
    return false;
  }
  // At least three digits, and as many as the last number has, so the names sort in order.
  const size_t digits = std::max<size_t>(3, std::to_string(baked.Frames.size()).size());
  for (size_t i = 0; i < baked.Frames.size(); ++i) {
    const std::string number = std::to_string(i + 1);
    const std::string name = "frame-" + std::string(digits - number.size(), '0') + number + ".png";
    const std::string path = (std::filesystem::path(options.FramesFolder) / name).string();
    const Picture& frame = baked.Frames[i];
    if (!WritePng(path, frame.Width, frame.Height, frame.Rgba, error)) return false;
    written.push_back(path);
  }
  return true;
}

}  // namespace

Picture RecoverAlpha(const Picture& onBlack, const Picture& onWhite) {
  Picture recovered(onBlack.Width, onBlack.Height, 0, 0, 0);
  for (size_t i = 0; i < recovered.Rgba.size(); i += 4) {
    const uint8_t* k = &onBlack.Rgba[i];
    const uint8_t* w = &onWhite.Rgba[i];
    int gap = 255;
    for (int c = 0; c < 3; ++c) gap = std::min(gap, std::max(0, w[c] - k[c]));
    const int alpha = 255 - gap;
    uint8_t* out = &recovered.Rgba[i];
    out[3] = static_cast<uint8_t>(alpha);
    for (int c = 0; c < 3; ++c) {
      out[c] =
          alpha == 0 ? 0 : static_cast<uint8_t>(std::min(255, (k[c] * 255 + alpha / 2) / alpha));
    }
  }
  return recovered;
}

Picture CentreSquare(const Picture& frame) {
  const int side = std::min(frame.Width, frame.Height);
  Picture square(side, side, 0, 0, 0);
  Paste(square, frame, -(frame.Width - side) / 2, -(frame.Height - side) / 2);
  return square;
}

Picture Resample(const Picture& picture, int size) {
  if (picture.Width == size && picture.Height == size) return picture;
  const auto across = shares(picture.Width, size);
  const auto down = shares(picture.Height, size);
  // Rows first: size columns of every source row, then the rows of each column.
  std::vector<double> narrow(static_cast<size_t>(picture.Height) * size * 4);
  for (int y = 0; y < picture.Height; ++y) {
    for (int x = 0; x < size; ++x) {
      double* to = &narrow[(static_cast<size_t>(y) * size + x) * 4];
      for (const Share& s : across[static_cast<size_t>(x)]) {
        const uint8_t* from = picture.At(s.From, y);
        for (int c = 0; c < 4; ++c) to[c] += from[c] * s.Weight;
      }
    }
  }
  Picture small(size, size, 0, 0, 0);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      double sum[4] = {0, 0, 0, 0};
      for (const Share& s : down[static_cast<size_t>(y)]) {
        const double* from = &narrow[(static_cast<size_t>(s.From) * size + x) * 4];
        for (int c = 0; c < 4; ++c) sum[c] += from[c] * s.Weight;
      }
      for (int c = 0; c < 4; ++c) small.At(x, y)[c] = level(sum[c]);
    }
  }
  return small;
}

Picture LayOutSheet(const std::vector<Picture>& frames, int columns, int rows) {
  if (frames.empty()) return {};
  const int side = frames.front().Width;
  Picture sheet(columns * side, rows * side, 0, 0, 0);
  std::fill(sheet.Rgba.begin(), sheet.Rgba.end(), 0);
  for (size_t i = 0; i < frames.size() && i < static_cast<size_t>(columns * rows); ++i) {
    Paste(sheet, frames[i], static_cast<int>(i) % columns * side,
          static_cast<int>(i) / columns * side);
  }
  return sheet;
}

bool MeasureLife(const FilmstripOptions& options, const EffectDescription& described, double& life,
                 std::string& error) {
  life = kLongestLife;
  const auto watch = [&](OffscreenScene& rig, double seconds) {
    rig.Frame();
    const EffetsCounts counts = rig.Scene().Effets->Counts();
    if (counts.Started + counts.Waiting > 0) return true;
    life = seconds;
    return false;
  };
  RunLook look;
  look.Cubes = false;
  return RunEffect(options, described, evenTimesAfterKey(options), look, watch, error);
}

std::vector<double> SpreadOverLife(int frames, double life, int& framesPerSecond) {
  framesPerSecond = static_cast<int>(std::max(1.0, std::ceil(frames / life - 1e-9)));
  std::vector<double> times;
  for (int i = 0; i < frames; ++i) {
    times.push_back(roundToMicroseconds((i + 0.5) / framesPerSecond));
  }
  return times;
}

bool BakeEffect(const FilmstripOptions& asked, BakedEffect& baked, std::string& error) {
  baked = BakedEffect{};
  FilmstripOptions options = asked;
  EffectDescription described;
  if (!LoadRunEffect(options, described, error)) return false;
  if (options.Times.empty()) {
    if (!MeasureLife(options, described, baked.Life, error)) return false;
    options.Times =
        SpreadOverLife(options.SheetColumns * options.SheetRows, baked.Life, baked.FramesPerSecond);
  } else {
    std::sort(options.Times.begin(), options.Times.end());
    options.Times.erase(std::unique(options.Times.begin(), options.Times.end()),
                        options.Times.end());
    baked.FramesPerSecond = framesPerSecondOf(options.Times);
  }
  if (options.Fit) {
    const double half = HalfViewTangent();
    if (!FitToEffect(options, described, options.Times, half, half, error)) return false;
  }
  std::vector<Picture> onBlack, onWhite;
  if (!renderFrames(options, described, options.Times, Background::Black, onBlack, error) ||
      !renderFrames(options, described, options.Times, Background::White, onWhite, error)) {
    return false;
  }
  for (size_t i = 0; i < onBlack.size() && i < onWhite.size(); ++i) {
    baked.Frames.push_back(RecoverAlpha(onBlack[i], onWhite[i]));
  }
  baked.Times = options.Times;
  baked.Distance = DistanceUnits(options);
  return true;
}

// The quad that shows exactly what a frame saw is as wide as the view at the origin:
// 2 d tan(22.5 degrees); a flipbook's size counts one frame's pixels.
std::string SheetNote(const std::string& sheetFile, const FilmstripOptions& options,
                      const BakedEffect& baked) {
  const int frames = static_cast<int>(baked.Frames.size());
  const double across = 2 * baked.Distance * HalfViewTangent();
  char text[1024];
  std::snprintf(text, sizeof text,
                "# %s: %d frames of %d x %d pixels, %d columns x %d rows, %d frames a second\n"
                "# Baked from %s, seed %u, at %.3f to %.3f s, on a transparent background; seen\n"
                "# from %.4g units, turn %.4g, tilt %.4g degrees. A quad of %.4g units at the\n"
                "# effect's origin, facing the camera, shows it as it was seen: with this\n"
                "# picture, size = { divisor = %.6g }\n",
                sheetFile.c_str(), frames, options.FrameSize, options.FrameSize,
                options.SheetColumns, options.SheetRows, baked.FramesPerSecond,
                effectName(options).c_str(), options.Seed, baked.Times.front(), baked.Times.back(),
                baked.Distance, TurnDegrees(options), TiltDegrees(options), across,
                options.FrameSize / across);
  return std::string(text) + "picture = { file = " + quoted(sheetFile) +
         ", columns = " + std::to_string(options.SheetColumns) +
         ", rows = " + std::to_string(options.SheetRows) + ", frames = " + std::to_string(frames) +
         ", fps = " + std::to_string(baked.FramesPerSecond) + " }\n";
}

std::string SheetNotePath(const std::string& sheetPath) {
  return std::filesystem::path(sheetPath).replace_extension(".txt").string();
}

bool WriteBake(const FilmstripOptions& options, const BakedEffect& baked,
               const std::string& sheetPath, std::vector<std::string>& written,
               std::string& error) {
  if (baked.Frames.empty()) {
    error = "no frame was baked";
    return false;
  }
  if (options.SheetColumns > 0) {
    const std::filesystem::path folder = std::filesystem::path(sheetPath).parent_path();
    std::error_code ignored;
    if (!folder.empty()) std::filesystem::create_directories(folder, ignored);
    const Picture sheet = LayOutSheet(baked.Frames, options.SheetColumns, options.SheetRows);
    if (!WritePng(sheetPath, sheet.Width, sheet.Height, sheet.Rgba, error)) return false;
    written.push_back(sheetPath);
    const std::string notePath = SheetNotePath(sheetPath);
    std::ofstream note(notePath, std::ios::binary);
    note << SheetNote(std::filesystem::path(sheetPath).filename().string(), options, baked);
    note.close();
    if (!note) {
      error = notePath + ": cannot write it";
      return false;
    }
    written.push_back(notePath);
  }
  return options.FramesFolder.empty() || writeFrames(options, baked, written, error);
}
