/*
 * Measures how far a baked sheet's note, played back, strays from the live effect. Both are
 * rendered through RenderFrames with the camera stored in the bake, on four grounds in turn, and
 * their pixel differences are summed per ground. Live frames kept by the bake are reused where
 * there are some, which saves a run.
 */
#include "tools/filmstrip/PlaybackCheck.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "tools/filmstrip/EffectRun.h"

namespace {

// The camera that baked the sheet, fixed: no framing run of its own.
void aimAsBaked(FilmstripOptions& options, const FilmstripOptions& baking,
                const BakedEffect& baked) {
  // With the target and distance already known, a new fit could only move the camera away from the
  // one the sheet was made with.
  options.Fit = false;
  options.Distance = baked.Distance;
  options.Target = baked.Target;
  options.Turn = TurnDegrees(baking);
  options.Tilt = TiltDegrees(baking);
}

// The live frames at the sheet's times on one ground, the lead-in's blended into the last.
bool liveFrames(const FilmstripOptions& live, const EffectDescription& effect,
                const BakedEffect& baked, Background ground, int size, std::vector<Picture>& frames,
                std::string& error) {
  const std::vector<Picture>& kept =
      ground == Background::Black ? baked.LiveOnBlack : baked.LiveOnWhite;
  // The ground is tested as well because kept falls to the white frames for grey and checker too.
  // Kept frames were cross-faded during the bake, so they are returned as they are.
  if ((ground == Background::Black || ground == Background::White) && !kept.empty()) {
    frames = kept;
    return true;
  }
  std::vector<double> times = baked.LeadIn;
  times.insert(times.end(), baked.Times.begin(), baked.Times.end());
  if (!RenderFrames(live, effect, times, ground, size, frames, error)) return false;
  if (frames.size() != times.size()) {
    error = "a run of the live effect ended before its last frame";
    return false;
  }
  const auto end = frames.begin() + static_cast<std::ptrdiff_t>(baked.LeadIn.size());
  // Copied out before the erase, which would otherwise destroy the frames the blend still needs.
  const std::vector<Picture> lead(frames.begin(), end);
  frames.erase(frames.begin(), end);
  CrossfadeInto(frames, lead);
  return true;
}

}  // namespace

void DifferenceSum::Add(const Picture& a, const Picture& b) {
  // Only the part both buffers have is compared, so pictures of unequal size do not read past the
  // end.
  const size_t n = std::min(a.Rgba.size(), b.Rgba.size());
  for (size_t i = 0; i < n; i += 4) {
    int most = 0;
    for (int c = 0; c < 3; ++c) {
      const int gap = std::abs(a.Rgba[i + c] - b.Rgba[i + c]);
      Sum += gap;
      most = std::max(most, gap);
    }
    Largest = std::max(Largest, most);
    Far += most > kFarLevels;
  }
  Pixels += n / 4;
}

double DifferenceSum::Mean() const {
  // Sum runs over three channels a pixel: 600 levels over 100 pixels is a mean of 2.
  return Pixels ? Sum / (3.0 * static_cast<double>(Pixels)) : 0;
}

double DifferenceSum::FarShare() const {
  return Pixels ? static_cast<double>(Far) / static_cast<double>(Pixels) : 0;
}

bool ComparePlayback(const FilmstripOptions& options, const BakedEffect& baked,
                     const std::string& notePath, std::vector<GroundDifference>& differences,
                     std::string& error) {
  differences.clear();
  FilmstripOptions playback;
  playback.Key = 0;
  playback.EffectFile = notePath;
  playback.Seed = options.Seed;
  playback.FramesPerSecond = options.FramesPerSecond;
  aimAsBaked(playback, options, baked);
  // The live run keeps the effect and seed of the options; only its camera is replaced.
  FilmstripOptions live = options;
  aimAsBaked(live, options, baked);
  EffectDescription note, effect;
  if (!LoadRunEffect(playback, note, error) || !LoadRunEffect(live, effect, error)) return false;
  const int size = options.FrameSize;
  for (const Background ground :
       {Background::Grey, Background::Black, Background::White, Background::Checker}) {
    std::vector<Picture> seen, played;
    // The note is rendered without the lead-in, as its sheet already holds the blended frames.
    if (!liveFrames(live, effect, baked, ground, size, seen, error) ||
        !RenderFrames(playback, note, baked.Times, ground, size, played, error)) {
      return false;
    }
    // Frames are paired by index, so unequal counts would compare different moments.
    if (played.size() != seen.size()) {
      error = "the note's run ended before its last frame";
      return false;
    }
    DifferenceSum sum;
    for (size_t i = 0; i < seen.size(); ++i) sum.Add(played[i], seen[i]);
    differences.push_back({ground, sum.Mean(), sum.Largest, sum.FarShare()});
  }
  return true;
}

std::string DescribeDifferences(const std::vector<GroundDifference>& differences) {
  std::string text;
  for (const GroundDifference& d : differences) {
    char part[128];
    std::snprintf(part, sizeof part, "%s%s: mean %.2f, largest %d, %.2f %% beyond %d",
                  text.empty() ? "" : "; ", BackgroundName(d.Ground), d.Mean, d.Largest,
                  100 * d.Beyond, kFarLevels);
    text += part;
  }
  return text + " (levels)";
}
