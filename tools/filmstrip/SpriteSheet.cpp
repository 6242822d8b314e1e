/*
 * Bakes an effect into a transparent flipbook sheet and writes it with a note that plays it back.
 * BakeEffect settles the blend and the moments, fits the camera if asked, renders the moments on
 * black and on white, and recovers colour and alpha from the gap between the two. An effect that
 * both adds light and covers gets two layers, each with its own frames. WriteBake then turns the
 * result into sheets, a note and numbered frames. The note's size, delay and lifetime come from
 * the camera, times and pace stored in BakedEffect, so the bake has to come first.
 */
#include "tools/filmstrip/SpriteSheet.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "texture/PngWriter.h"
#include "tools/filmstrip/EffectRun.h"
#include "tools/filmstrip/Framing.h"
#include "tools/filmstrip/WholeFiles.h"

namespace {

constexpr double kLongestLife = 30;        // seconds: a run that never ends stops here
constexpr double kMostFlipbookFps = 1000;  // what an effect file's flipbook may say
constexpr double kLongestLifetime = 60;    // seconds: an effect file's longest lifetime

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
    // The test against large matters when rounding puts the last end slightly past the final
    // pixel.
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

// Starts one frame after the key, not at 0: at 60 frames a second that is 1800 moments, from 1/60
// s to 30 s.
std::vector<double> evenTimesAfterKey(const FilmstripOptions& options) {
  std::vector<double> times;
  for (int k = 1; k <= kLongestLife * options.FramesPerSecond; ++k) {
    times.push_back(static_cast<double>(k) / options.FramesPerSecond);
  }
  return times;
}

// Keeps times short and repeatable: a third of a second becomes 0.333333.
double roundToMicroseconds(double seconds) {
  return std::round(seconds * 1e6) / 1e6;
}

// Spaced times played at their mean pace; one frame plays at 1 a second.
double framesPerSecondOf(const std::vector<double>& times) {
  // One time has no span to divide by. Times 0, 0.1 and 0.2 give 2 / 0.2 = 10 frames a second; the
  // caller has removed duplicates, so the span of two or more is above 0.
  if (times.size() < 2) return 1;
  return (times.size() - 1) / (times.back() - times.front());
}

// The built-in effects and groups without a blend add their light; any other covers.
void judgeBlend(const FilmstripOptions& options, const EffectDescription& described,
                BakedEffect& baked) {
  // The conditional picks which of the two flags the group sets. A file with one adding and one
  // covering group sets both, and so is baked in layers.
  bool adds = options.EffectFile.empty(), covers = false;
  for (const EffectGroup& group : described.Groups) {
    (group.Blend == ParticleBlend::Add ? adds : covers) = true;
  }
  // A single covering group is enough to need alpha; Add is left for effects where nothing covers.
  baked.Blend = covers ? BakeBlend::Alpha : BakeBlend::Add;
  baked.Mixed = adds && covers;
  baked.Layered = baked.Mixed;
  if (baked.Layered) baked.Order = ChooseLayerOrder(described);
}

// --loop: the first round's particles all gone, then a whole round at the same pace as the
// rounds. The latest end among the particles alive or waiting as the first round ends bounds
// when the effect has reached its steady state; the round then starts at the next round's
// beginning.
bool chooseLoopTimes(FilmstripOptions& options, const EffectDescription& described,
                     BakedEffect& baked, std::vector<double>& leadIn, std::string& error) {
  const std::string name = options.EffectFile.empty()
                               ? std::string("F").append(std::to_string(options.Key))
                               : std::filesystem::path(options.EffectFile).filename().string();
  if (!described.Looping) {
    error = "--loop: " + name +
            " is a one-shot effect, with no round to repeat (an effect file with looping = true "
            "has one); bake it without --loop";
    return false;
  }
  baked.Round = static_cast<double>(described.RoundSeconds);
  // Starts at one round, so the first round is skipped even when none of its particles outlives
  // it.
  double settled = baked.Round;
  const auto watch = [&](OffscreenScene& rig, double seconds) {
    for (const ParticleReading& p : rig.Scene().Effets->Read()) {
      // A waiting particle has its delay still to come. With a round of 2 s, a delay of 0.5 s, a
      // lifetime of 2 s and age 0, it ends 2.5 s later, which moves settled to 4.5 s.
      const double left = (p.Waiting ? p.StartDelay : 0) + p.Lifetime - p.Age;
      settled = std::max(settled, seconds + left);
    }
    rig.Step();
    return true;
  };
  RunLook look;
  look.Cubes = false;
  if (!RunEffect(options, described, {baked.Round}, look, watch, error)) return false;
  // Without a sheet, for numbered frames alone, a round is cut into 16.
  const int frames = options.SheetColumns > 0 ? options.SheetColumns * options.SheetRows : 16;
  const double step = baked.Round / frames;
  // The lead-in frames come before the round and must be steady too.
  const double start =
      std::ceil((settled + options.Crossfade * step) / baked.Round - 1e-9) * baked.Round;
  // The whole baked round must end within 60 s, twice the longest life, or the effect is taken as
  // not settling.
  if (start + baked.Round > 2 * kLongestLife) {
    error = "--loop: " + name + " is still settling at " + std::to_string(int(kLongestLife * 2)) +
            " s (its particles outlive many rounds)";
    return false;
  }
  // The pace makes the frames fill exactly one round: 16 frames over 2 s play at 8 a second.
  baked.FramesPerSecond = frames / baked.Round;
  baked.Crossfade = options.Crossfade;
  leadIn.clear();
  // The lead-in continues the round's spacing backwards, so each of its frames lies exactly one
  // round before the late frame it is blended into. With the start at 6 s, a step of 0.125 s and 4
  // frames, it runs from 5.5625 to 5.9375 s, and the round's own first frame is at 6.0625 s.
  for (int k = options.Crossfade; k > 0; --k) {
    leadIn.push_back(roundToMicroseconds(start + (0.5 - k) * step));
  }
  // The loop's moments replace any times the options held.
  options.Times.clear();
  for (int i = 0; i < frames; ++i) {
    options.Times.push_back(roundToMicroseconds(start + (i + 0.5) * baked.Round / frames));
  }
  return true;
}

// The mean change between frames i and j of every layer, summed.
double layersChange(const std::vector<const std::vector<Picture>*>& layers, size_t i, size_t j,
                    bool premultiplied) {
  // Layers are summed, so a jump in either the light or the cover shows in the seam.
  double change = 0;
  for (const std::vector<Picture>* frames : layers) {
    change += MeanChange((*frames)[i], (*frames)[j], premultiplied);
  }
  return change;
}

// The mean change from the last frame to the first, over the mean change between neighbours.
double seamOf(const std::vector<const std::vector<Picture>*>& layers, bool premultiplied,
              double& seam, double& mean) {
  // Both outputs are set before the early return, so a caller that prints them gets zeros for
  // fewer than two frames.
  seam = mean = 0;
  const size_t n = layers.front()->size();
  if (n < 2) return 0;
  double steps = 0;
  for (size_t i = 1; i < n; ++i) steps += layersChange(layers, i - 1, i, premultiplied);
  mean = steps / static_cast<double>(n - 1);
  seam = layersChange(layers, n - 1, 0, premultiplied);
  // Frames that do not change at all but jump at the end give infinity, which fails any finite
  // limit; no change anywhere gives 0.
  return mean > 0 ? seam / mean : seam > 0 ? INFINITY : 0;
}

// The pointers lead into baked, which must outlive the answer and keep its vectors unchanged
// meanwhile.
std::vector<const std::vector<Picture>*> layersOf(const BakedEffect& baked) {
  if (baked.Layered) return {&baked.Frames, &baked.Light};
  return {&baked.Frames};
}

// The loop's last frame runs into its first as neighbouring frames run into each other.
bool measureSeam(BakedEffect& baked, bool premultiplied, double most, std::string& error) {
  // With two frames the seam and the only neighbouring step are the same pair, so the ratio would
  // say nothing.
  if (baked.Frames.size() < 3) {
    error = "--loop needs at least 3 frames to measure its seam";
    return false;
  }
  double seam = 0, mean = 0;
  baked.Seam = seamOf(layersOf(baked), premultiplied, seam, mean);
  std::fprintf(stderr,
               "filmstrip: --loop: the seam (last frame to first) changes %.3g levels, %.2f times "
               "the mean change of %.3g between neighbouring frames (at most %.1f)\n",
               seam, baked.Seam, mean, most);
  // An exact match with the limit still passes. The ratio is already stored in baked.Seam, so it
  // stays readable after a refusal.
  if (baked.Seam <= most) return true;
  char text[256];
  std::snprintf(text, sizeof text,
                "--loop: the seam is %.2f times the mean change between neighbouring frames, "
                "more than %.1f: the round does not run back into its start%s",
                baked.Seam, most,
                baked.Crossfade > 0 ? "" : " (--crossfade N blends its last frames into it)");
  error = text;
  return false;
}

// The renders a bake needs, each frame once per background: the whole effect on black and on
// white; or, layered, the covering groups alone on black and on white, and on black the light
// layer's render (the light groups alone under the cover, the whole effect over it).
struct Renders {
  std::vector<Picture> Black, White, Light;

  // The first count frames of each, which are the lead-in's, taken out.
  Renders TakeLeadIn(size_t count) {
    // Light is empty when the bake has one layer; taking the smaller of count and size makes that
    // an empty cut instead of a read past the end.
    Renders lead;
    for (auto [from, to] : {std::pair{&Black, &lead.Black}, std::pair{&White, &lead.White},
                            std::pair{&Light, &lead.Light}}) {
      const auto end = from->begin() + static_cast<std::ptrdiff_t>(std::min(count, from->size()));
      to->assign(from->begin(), end);
      from->erase(from->begin(), end);
    }
    return lead;
  }
};

bool renderBake(const FilmstripOptions& options, const EffectDescription& described,
                BakedEffect& baked, const std::vector<double>& times, Renders& renders,
                std::string& error) {
  const int size = options.FrameSize;
  // Layered, the black and white renders hold the covering groups alone, so the alpha worked out
  // from them is not disturbed by added light.
  const EffectDescription covers = baked.Layered ? OnlyLayer(described, false) : described;
  if (!RenderFrames(options, covers, times, Background::Black, size, renders.Black, error) ||
      !RenderFrames(options, covers, times, Background::White, size, renders.White, error)) {
    return false;
  }
  if (baked.Layered) {
    const EffectDescription light =
        baked.Order == LayerOrder::LightUnderCover ? OnlyLayer(described, true) : described;
    if (!RenderFrames(options, light, times, Background::Black, size, renders.Light, error)) {
      return false;
    }
  }
  // These counts include the lead-in frames, as they were drawn too.
  baked.DrawnOnBlack = static_cast<int>(renders.Black.size() + renders.Light.size());
  baked.DrawnOnWhite = static_cast<int>(renders.White.size());
  // recoverLayers walks the three lists by one index, and the lead-in is cut off by count, so a
  // short run would pair frames of different moments.
  if (renders.Black.size() != times.size() || renders.White.size() != times.size() ||
      (baked.Layered && renders.Light.size() != times.size())) {
    error = "a run of the effect ended before its last frame";
    return false;
  }
  return true;
}

// The sheet's frames from the renders (the light layer's too, when layered).
BakedEffect recoverLayers(const FilmstripOptions& options, const BakedEffect& baked,
                          const Renders& renders) {
  BakedEffect layers;
  layers.Layered = baked.Layered;
  const bool lightOnly = baked.Blend == BakeBlend::Add;
  for (size_t i = 0; i < renders.Black.size(); ++i) {
    const Picture& black = renders.Black[i];
    const Picture& white = renders.White[i];
    layers.Frames.push_back(options.Premultiplied ? RecoverPremultiplied(black, white, lightOnly)
                                                  : RecoverAlpha(black, white));
    if (!baked.Layered) continue;
    // Light over the cover was rendered as the whole effect, so the cover's own picture goes along
    // for telling the two apart. Light under it was rendered alone and needs no such picture.
    const Picture* cover = baked.Order == LayerOrder::LightOverCover ? &black : nullptr;
    layers.Light.push_back(RecoverLight(renders.Light[i], cover, options.Premultiplied));
  }
  return layers;
}

// Looks at colour as well as alpha, because premultiplied light has alpha 0 and still shows.
bool anythingShows(const std::vector<Picture>& frames) {
  for (const Picture& frame : frames) {
    for (const uint8_t level : frame.Rgba) {
      if (level != 0) return true;
    }
  }
  return false;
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

// Numbered frame files in folder, made when missing.
bool frameFiles(const std::string& folder, const std::vector<Picture>& frames,
                std::vector<PendingFile>& files, std::string& error) {
  std::error_code problem;
  std::filesystem::create_directories(folder, problem);
  if (problem) {
    error = folder + ": cannot make the folder (" + problem.message() + ")";
    return false;
  }
  // At least three digits, and as many as the last number has, so the names sort in order.
  const size_t digits = std::max<size_t>(3, std::to_string(frames.size()).size());
  for (size_t i = 0; i < frames.size(); ++i) {
    const std::string number = std::to_string(i + 1);
    const std::string name = "frame-" + std::string(digits - number.size(), '0') + number + ".png";
    // The writer holds a pointer, not a copy, so the frames must stay alive and in place until the
    // files are written. WriteBake does both within one call.
    const Picture* frame = &frames[i];
    files.push_back({(std::filesystem::path(folder) / name).string(),
                     [frame](const std::string& path, std::string& trouble) {
                       return WritePng(path, frame->Width, frame->Height, frame->Rgba, trouble);
                     }});
  }
  return true;
}

// A sheet of the frames, written at path.
PendingFile sheetFile(const FilmstripOptions& options, const std::vector<Picture>& frames,
                      const std::string& path) {
  // The sheet is a local, so unlike the single frames it is copied into the writer.
  const Picture sheet = LayOutSheet(frames, options.SheetColumns, options.SheetRows);
  return {path, [sheet](const std::string& part, std::string& problem) {
            return WritePng(part, sheet.Width, sheet.Height, sheet.Rgba, problem);
          }};
}

}  // namespace

// On black a pixel shows colour times alpha; on white it shows that plus 255 minus alpha. The gap
// between the two is therefore 255 minus alpha, and dividing the black render by alpha gives the
// colour back. Black (100, 50, 0) and white (227, 177, 127) have a gap of 127, hence alpha 128 and
// colour (199, 100, 0).
Picture RecoverAlpha(const Picture& onBlack, const Picture& onWhite) {
  Picture recovered(onBlack.Width, onBlack.Height, 0, 0, 0);
  for (size_t i = 0; i < recovered.Rgba.size(); i += 4) {
    const uint8_t* k = &onBlack.Rgba[i];
    const uint8_t* w = &onWhite.Rgba[i];
    int gap = 255;
    // The smallest gap gives the largest alpha, which the brightest channel needs. Added light of
    // (200, 0, 0) saturates white, with gaps 55, 255 and 255: alpha 200 and colour (255, 0, 0),
    // which drawn additively gives the 200 back. A white render darker than the black one counts
    // as no gap.
    for (int c = 0; c < 3; ++c) gap = std::min(gap, std::max(0, w[c] - k[c]));
    const int alpha = 255 - gap;
    uint8_t* out = &recovered.Rgba[i];
    out[3] = static_cast<uint8_t>(alpha);
    for (int c = 0; c < 3; ++c) {
      // Alpha 0 would divide by zero and has no colour to recover. The cap holds back quotients
      // that rounding, or a channel brighter than alpha, takes past 255.
      out[c] =
          alpha == 0 ? 0 : static_cast<uint8_t>(std::min(255, (k[c] * 255 + alpha / 2) / alpha));
    }
  }
  return recovered;
}

// The black render already is colour times alpha, so it is kept unchanged and nothing is lost to a
// division. For light alone alpha is forced to 0: the blend then adds the colour and leaves what
// is behind at full strength.
Picture RecoverPremultiplied(const Picture& onBlack, const Picture& onWhite, bool lightOnly) {
  Picture recovered(onBlack.Width, onBlack.Height, 0, 0, 0);
  for (size_t i = 0; i < recovered.Rgba.size(); i += 4) {
    const uint8_t* k = &onBlack.Rgba[i];
    const uint8_t* w = &onWhite.Rgba[i];
    int gap = 255;
    for (int c = 0; c < 3; ++c) gap = std::min(gap, std::max(0, w[c] - k[c]));
    uint8_t* out = &recovered.Rgba[i];
    out[3] = lightOnly ? 0 : static_cast<uint8_t>(255 - gap);
    for (int c = 0; c < 3; ++c) out[c] = k[c];
  }
  return recovered;
}

double MeanChange(const Picture& a, const Picture& b, bool premultiplied) {
  // Pictures that cannot be compared count as no change, so callers must pass frames of one size.
  if (a.Rgba.size() != b.Rgba.size() || a.Rgba.empty()) return 0;
  double sum = 0;
  for (size_t i = 0; i < a.Rgba.size(); i += 4) {
    for (int c = 0; c < 4; ++c) {
      // Straight colours are weighed by their alpha, so a colour change in a fully transparent
      // pixel counts for nothing. A level of 200 at alpha 128 counts as about 100. Premultiplied
      // colours carry that weight already, and alpha itself is compared unscaled.
      const double scaleA = premultiplied || c == 3 ? 1 : a.Rgba[i + 3] / 255.0;
      const double scaleB = premultiplied || c == 3 ? 1 : b.Rgba[i + 3] / 255.0;
      sum += std::abs(a.Rgba[i + c] * scaleA - b.Rgba[i + c] * scaleB);
    }
  }
  return sum / static_cast<double>(a.Rgba.size());
}

// Adds to frames without clearing it, so callers pass an empty list. Success does not promise one
// picture per time, which is why the callers check the count.
bool RenderFrames(const FilmstripOptions& options, const EffectDescription& described,
                  const std::vector<double>& times, Background background, int size,
                  std::vector<Picture>& frames, std::string& error) {
  RunLook look;
  look.Cubes = false;
  look.Ground = background;
  const auto capture = [&](OffscreenScene& rig, double) {
    const Picture frame(OffscreenScene::kWidth, OffscreenScene::kHeight, rig.CaptureFrame());
    // The middle 768 x 768 of the 1024 x 768 view is cut out first, so the scaling does not
    // stretch the picture.
    frames.push_back(Resample(CentreSquare(frame), size));
    return true;
  };
  return RunEffect(options, described, times, look, capture, error);
}

Picture CentreSquare(const Picture& frame) {
  const int side = std::min(frame.Width, frame.Height);
  Picture square(side, side, 0, 0, 0);
  // The negative corner pushes the margins outside the square, where Paste clips them: a 1024 x
  // 768 frame is pasted at x = -128 and loses 128 columns on each side.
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
      // The passes between work in doubles, so rounding to a byte happens once, here, and not
      // after each direction.
      for (int c = 0; c < 4; ++c) small.At(x, y)[c] = level(sum[c]);
    }
  }
  return small;
}

Picture LayOutSheet(const std::vector<Picture>& frames, int columns, int rows) {
  if (frames.empty()) return {};
  const int side = frames.front().Width;
  Picture sheet(columns * side, rows * side, 0, 0, 0);
  // The filling constructor makes opaque black; cells without a frame must be transparent, so
  // alpha is cleared as well.
  std::fill(sheet.Rgba.begin(), sheet.Rgba.end(), 0);
  // Frames beyond the grid are left out. Cells fill row by row: with 4 columns, frame index 5
  // lands in column 1 of row 1. Every frame is taken to be a square as wide as the first.
  for (size_t i = 0; i < frames.size() && i < static_cast<size_t>(columns * rows); ++i) {
    Paste(sheet, frames[i], static_cast<int>(i) % columns * side,
          static_cast<int>(i) / columns * side);
  }
  return sheet;
}

bool MeasureLife(const FilmstripOptions& options, const EffectDescription& described, double& life,
                 std::string& error) {
  // The cap stands as the answer unless the watch finds an earlier end.
  life = kLongestLife;
  const auto watch = [&](OffscreenScene& rig, double seconds) {
    rig.Step();
    const EffetsCounts counts = rig.Scene().Effets->Counts();
    // Waiting particles count as well, so a pause before a delayed group is not mistaken for the
    // end.
    if (counts.Started + counts.Waiting > 0) return true;
    life = seconds;
    return false;
  };
  RunLook look;
  look.Cubes = false;
  return RunEffect(options, described, evenTimesAfterKey(options), look, watch, error);
}

std::vector<double> SpreadOverLife(int frames, double life, double& framesPerSecond) {
  // A life of 0 would divide by zero in the pace; 1 ms is the least it can be.
  life = std::max(life, 1e-3);
  framesPerSecond = frames / life;
  std::vector<double> times;
  for (int i = 0; i < frames; ++i) {
    // Each moment is the middle of its frame's share: 16 frames over 2 s fall at 0.0625, 0.1875
    // and so on to 1.9375 s, at 8 a second.
    times.push_back(roundToMicroseconds((i + 0.5) * life / frames));
  }
  return times;
}

// Fades the end of the round into the frames that led up to its start. With 4 frames the lead-in
// weighs 0.2, 0.4, 0.6 and 0.8, so the last frame is nearly the one that came just before the
// first, and the wrap becomes an ordinary step.
void CrossfadeInto(std::vector<Picture>& round, const std::vector<Picture>& leadIn) {
  const size_t n = leadIn.size();
  // A lead-in longer than the round has no late frame for each of its own, so the round is left as
  // it is.
  if (n == 0 || n > round.size()) return;
  for (size_t k = 0; k < n; ++k) {
    Picture& late = round[round.size() - n + k];
    const Picture& early = leadIn[k];
    if (late.Rgba.size() != early.Rgba.size()) continue;
    const double w = static_cast<double>(k + 1) / static_cast<double>(n + 1);
    for (size_t i = 0; i < late.Rgba.size(); ++i) {
      late.Rgba[i] = level(late.Rgba[i] * (1 - w) + early.Rgba[i] * w);
    }
  }
}

// Works on a copy of the options, so the fitted camera and chosen times reach the caller through
// baked alone. The order matters: the times come first because the fit surveys those moments, and
// the fit comes before the renders because they use its camera.
bool BakeEffect(const FilmstripOptions& asked, BakedEffect& baked, std::string& error) {
  baked = BakedEffect{};
  FilmstripOptions options = asked;
  EffectDescription described;
  if (!LoadRunEffect(options, described, error)) return false;
  judgeBlend(options, described, baked);
  std::vector<double> leadIn;
  if (options.Loop) {
    if (!chooseLoopTimes(options, described, baked, leadIn, error)) return false;
  } else if (options.Times.empty()) {
    if (!MeasureLife(options, described, baked.Life, error)) return false;
    options.Times =
        SpreadOverLife(options.SheetColumns * options.SheetRows, baked.Life, baked.FramesPerSecond);
  } else {
    // The pace divides by the span between distinct times, and the runs take their times in
    // ascending order.
    std::sort(options.Times.begin(), options.Times.end());
    options.Times.erase(std::unique(options.Times.begin(), options.Times.end()),
                        options.Times.end());
    baked.FramesPerSecond = framesPerSecondOf(options.Times);
  }
  if (baked.FramesPerSecond > kMostFlipbookFps) {
    error = "the frames are less than 1 ms apart: a flipbook plays at most 1000 frames a second";
    return false;
  }
  if (options.Fit) {
    // Both halves are equal because the baked frame is the central square of the view, not its
    // full width.
    const double half = HalfViewTangent();
    ViewFit fit;
    if (!FitToEffect(options, described, options.Times, half, half, error, &fit)) return false;
    if (const std::string strays = StraysNote(fit); !strays.empty())
      std::fprintf(stderr, "filmstrip: %s\n", strays.c_str());
  }
  // The lead-in lies before the round, so putting it first keeps the times ascending and lets one
  // run per ground draw both.
  std::vector<double> rendered = leadIn;
  rendered.insert(rendered.end(), options.Times.begin(), options.Times.end());
  Renders renders;
  if (!renderBake(options, described, baked, rendered, renders, error)) return false;
  // From here the renders line up with options.Times index by index.
  const Renders lead = renders.TakeLeadIn(leadIn.size());
  if (!leadIn.empty()) {
    double seam = 0, mean = 0;
    // Measured on the untouched round, so the message and the note can tell what the blend gained;
    // afterwards the original late frames are gone.
    const BakedEffect unblended = recoverLayers(options, baked, renders);
    baked.SeamUnblended = seamOf(layersOf(unblended), options.Premultiplied, seam, mean);
    std::fprintf(stderr,
                 "filmstrip: --crossfade: before the blend the seam changed %.3g levels, %.2f "
                 "times the mean change of %.3g; the last %d frames are blended into the %d "
                 "before the first\n",
                 seam, baked.SeamUnblended, mean, options.Crossfade, options.Crossfade);
    // The blend is done on the opaque renders, before alpha is recovered. Black and white are
    // mixed with the same weights, so the gap between them still gives the right alpha for the
    // mix.
    CrossfadeInto(renders.Black, lead.Black);
    CrossfadeInto(renders.White, lead.White);
    CrossfadeInto(renders.Light, lead.Light);
  }
  const BakedEffect layers = recoverLayers(options, baked, renders);
  baked.Frames = layers.Frames;
  baked.Light = layers.Light;
  baked.LeadIn = leadIn;
  // Kept for ComparePlayback, which needs the whole effect as drawn. Layered renders hold the
  // covering groups alone, except for the light over the cover, whose render on black is the whole
  // effect; the other cases stay empty and are drawn again there.
  if (!baked.Layered) {
    baked.LiveOnBlack = renders.Black;
    baked.LiveOnWhite = renders.White;
  } else if (baked.Order == LayerOrder::LightOverCover) {
    baked.LiveOnBlack = renders.Light;
  }
  baked.Times = options.Times;
  baked.Distance = DistanceUnits(options);
  baked.Target = options.Target.value_or(std::array<double, 3>{0, 0, 0});
  if (!anythingShows(baked.Frames) && !anythingShows(baked.Light)) {
    char text[200];
    std::snprintf(text, sizeof text,
                  "every baked frame is empty (fully transparent): nothing is drawn in view at "
                  "%.3f to %.3f s",
                  baked.Times.front(), baked.Times.back());
    error = text;
    return false;
  }
  // The seam is judged last, on the blended and recovered frames, so baked is already filled in
  // when it is refused.
  return !options.Loop || measureSeam(baked, options.Premultiplied, options.MostSeam, error);
}

namespace {

std::string number(double value) {
  char text[32];
  // Adding 0.0 turns a negative zero into a plain one, so the note does not show -0.
  std::snprintf(text, sizeof text, "%.6g", value + 0.0);
  return text;
}

// How long the played-back particle lives: the frames once, or the most whole rounds of a
// loop that an effect file's lifetime allows.
double playbackLifetime(const BakedEffect& baked, int frames) {
  // Whole rounds make the particle end at a seam, not midway: a round of 7 s fits 8 times into 60
  // s, giving 56 s.
  if (baked.Round > 0) {
    return std::max(1.0, std::floor(kLongestLifetime / baked.Round)) * baked.Round;
  }
  return std::min(kLongestLifetime, frames / baked.FramesPerSecond);
}

const char* blendWord(const FilmstripOptions& options, const BakedEffect& baked) {
  if (options.Premultiplied) return "premultiplied";
  return baked.Blend == BakeBlend::Add ? "add" : "alpha";
}

std::string blendReason(const FilmstripOptions& options, const BakedEffect& baked) {
  if (baked.Blend == BakeBlend::Add) {
    return options.Premultiplied ? "the effect adds light: alpha 0, the colour added"
                                 : "the effect adds its light";
  }
  return options.Premultiplied ? "the effect covers what is behind; colours times alpha"
                               : "the effect covers what is behind it";
}

// One particle of the note showing one sheet.
std::string noteParticle(const std::string& sheetFile, const FilmstripOptions& options,
                         const BakedEffect& baked, const std::string& blend,
                         const std::string& reason) {
  const int frames = static_cast<int>(baked.Frames.size());
  // The view's width in units at the target, for a square frame: at a distance of 10 it is about
  // 8.28.
  const double across = 2 * baked.Distance * HalfViewTangent();
  const double fps = baked.FramesPerSecond;
  // A loop may start anywhere in time, so it gets no delay. Otherwise a first frame at 1 s, at 10
  // frames a second, gives 0.95 s; the floor of 0 covers a first frame earlier than half a frame.
  const double delay = baked.Round > 0 ? 0 : std::max(0.0, baked.Times.front() - 0.5 / fps);
  const std::array<double, 3>& at = baked.Target;
  std::string note = "[[group]]\ncount = 1\n";
  note += "picture = { file = " + quoted(sheetFile) +
          ", columns = " + std::to_string(options.SheetColumns) +
          ", rows = " + std::to_string(options.SheetRows) + ", frames = " + std::to_string(frames) +
          ", fps = " + number(fps) + " }\n";
  // The divisor is pixels per unit: 256 pixels over 8.28 units is about 30.9, which makes one
  // frame's quad exactly as wide as the view.
  note += "size = { divisor = " + number(options.FrameSize / across) + " }  # a quad of " +
          number(across) + " units: the view's width at the point looked at\n";
  note += "blend = \"" + blend + "\"  # " + reason + "\n";
  note += "lifetime = " + number(playbackLifetime(baked, frames)) +
          (baked.Round > 0 ? "  # whole rounds\n" : "  # every frame once\n");
  // The times are rounded to microseconds, so a delay that should be 0 can leave a tiny remainder;
  // anything up to 0.1 ms is not written.
  if (delay > 1e-4) note += "start_delay = " + number(delay) + "  # as the frames were baked\n";
  note += "position = [" + number(at[0]) + ", " + number(at[1]) + ", " + number(at[2]) +
          "]  # the point looked at\n";
  return note;
}

// The two particles of a layered note, in the order their layers are drawn.
std::string layerParticles(const std::string& sheetFile, const FilmstripOptions& options,
                           const BakedEffect& baked) {
  const bool under = baked.Order == LayerOrder::LightUnderCover;
  const std::string light = noteParticle(
      LayerSheetPath(sheetFile, "light"), options, baked,
      options.Premultiplied ? "premultiplied" : "add",
      std::string(options.Premultiplied ? "alpha 0, the colour added: " : "") +
          (under ? "the light, under what covers" : "the light as it shows through what covers"));
  const std::string cover =
      noteParticle(LayerSheetPath(sheetFile, "cover"), options, baked,
                   options.Premultiplied ? "premultiplied" : "alpha",
                   options.Premultiplied ? "what covers; colours times alpha" : "what covers");
  // The order of the groups carries the layering: the one written first is drawn first, beneath
  // the other.
  return under ? light + "\n" + cover : cover + "\n" + light;
}

}  // namespace

// The quad that shows exactly what a frame saw stands at the point looked at, facing the
// camera, as wide as the view there: 2 d tan(22.5 degrees); a flipbook's size counts one
// frame's pixels. Its frame i shows from i / fps after its start, so a start delay of the
// first frame's time less half a frame centres each frame's showing on the moment it was
// baked at.
std::string SheetNote(const std::string& sheetFile, const FilmstripOptions& options,
                      const BakedEffect& baked) {
  const int frames = static_cast<int>(baked.Frames.size());
  const std::array<double, 3>& at = baked.Target;
  const std::string shown = baked.Layered ? LayerSheetPath(sheetFile, "light") + " and " +
                                                LayerSheetPath(sheetFile, "cover") + ": " +
                                                std::to_string(frames) + " frames each"
                                          : sheetFile + ": " + std::to_string(frames) + " frames";
  const char* playedBy =
      baked.Layered
          ? "# An effect file of two particles, one a layer, that plays the sheets back as the\n"
            "# effect looked from that camera: copy it beside them as Modeles/Effets/F5.toml,\n"
            "# or its groups into a file of your own."
          : "# An effect file of one particle that plays the sheet back as the effect looked\n"
            "# from that camera: copy it beside the sheet as Modeles/Effets/F5.toml, or its\n"
            "# group into a file of your own.";
  const char* layers =
      !baked.Layered ? ""
      : baked.Order == LayerOrder::LightUnderCover
          ? "\n# The effect adds light and covers what is behind, a layer each: the light is\n"
            "# drawn first and what covers over it, as the effect draws its light first."
          : "\n# The effect adds light and covers what is behind, a layer each: what covers is\n"
            "# drawn first, and over it the light as it shows through it (light that the\n"
            "# effect adds past white and then covers shows brighter played back).";
  char text[1400];
  std::snprintf(text, sizeof text,
                "# %s of %d x %d pixels, %d columns x %d rows, %s frames a second%s\n"
                "# Baked from %s, seed %u, at %.3f to %.3f s, on a transparent background; seen\n"
                "# from %.4g units, turn %.4g, tilt %.4g degrees, looking at %s, %s, %s.\n"
                "%s%s\n",
                shown.c_str(), options.FrameSize, options.FrameSize, options.SheetColumns,
                options.SheetRows, number(baked.FramesPerSecond).c_str(),
                options.Premultiplied ? ", colours times alpha" : "", effectName(options).c_str(),
                options.Seed, baked.Times.front(), baked.Times.back(), baked.Distance,
                TurnDegrees(options), TiltDegrees(options), number(at[0]).c_str(),
                number(at[1]).c_str(), number(at[2]).c_str(), playedBy, layers);
  std::string note = text;
  if (baked.Round > 0) {
    char seam[160];
    std::snprintf(seam, sizeof seam,
                  "# One round of %s s once steady, looping; its seam (last frame to first)\n"
                  "# changes %.2f times as much as neighbouring frames do.\n",
                  number(baked.Round).c_str(), baked.Seam);
    note += seam;
    if (baked.Crossfade > 0) {
      std::snprintf(seam, sizeof seam,
                    "# Its last %d frames are cross-faded into the frames before its first\n"
                    "# (%.2f times before the blend).\n",
                    baked.Crossfade, baked.SeamUnblended);
      note += seam;
    }
  }
  if (baked.Layered) return note + layerParticles(sheetFile, options, baked);
  return note + noteParticle(sheetFile, options, baked, blendWord(options, baked),
                             blendReason(options, baked));
}

// Only the extension changes, so the note lands beside its sheet: out/fire.png gives out/fire.txt.
std::string SheetNotePath(const std::string& sheetPath) {
  return std::filesystem::path(sheetPath).replace_extension(".txt").string();
}

// Gathers every file as a pending write and starts none until all are prepared. The paths are
// added to written only after the whole set succeeds, though folders may have been made by then.
bool WriteBake(const FilmstripOptions& options, const BakedEffect& baked,
               const std::string& sheetPath, std::vector<std::string>& written,
               std::string& error) {
  if (baked.Frames.empty()) {
    error = "no frame was baked";
    return false;
  }
  std::vector<PendingFile> files;
  // With 0 columns there is neither sheet nor note, and only the numbered frames can be written.
  if (options.SheetColumns > 0) {
    const std::filesystem::path folder = std::filesystem::path(sheetPath).parent_path();
    // The result is not looked at here; a folder that could not be made is left for the write of
    // the files to report.
    std::error_code ignored;
    if (!folder.empty()) std::filesystem::create_directories(folder, ignored);
    if (baked.Layered) {
      files.push_back(sheetFile(options, baked.Light, LayerSheetPath(sheetPath, "light")));
      files.push_back(sheetFile(options, baked.Frames, LayerSheetPath(sheetPath, "cover")));
    } else {
      files.push_back(sheetFile(options, baked.Frames, sheetPath));
    }
    // The note names the sheet without its folder, as the two lie side by side and may be copied
    // elsewhere together.
    const std::string note =
        SheetNote(std::filesystem::path(sheetPath).filename().string(), options, baked);
    files.push_back(
        {SheetNotePath(sheetPath), [note](const std::string& path, std::string& problem) {
           return WriteText(path, note, problem);
         }});
  }
  if (!options.FramesFolder.empty()) {
    const std::filesystem::path folder(options.FramesFolder);
    // Both layers number their frames from 1, so each needs its own folder to keep the names from
    // colliding.
    const bool made = baked.Layered
                          ? frameFiles((folder / "light").string(), baked.Light, files, error) &&
                                frameFiles((folder / "cover").string(), baked.Frames, files, error)
                          : frameFiles(options.FramesFolder, baked.Frames, files, error);
    if (!made) return false;
  }
  if (!WriteWholeFiles(files, error)) return false;
  for (const PendingFile& file : files) written.push_back(file.Path);
  return true;
}
