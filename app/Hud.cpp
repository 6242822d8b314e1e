/*
 * Builds the display's text from one frame's facts and draws it over a shaded box. Lines puts the
 * fixed lines first, then statuses, emitters, groups and keys; DrawnLines trims that list to the
 * overlay, and Draw colours the warnings by their position in it. That order is therefore shared
 * by all three and must change in all of them together. FrameTimes keeps the rolling times behind
 * the cost figures, and the drawing helpers work in overlay units with y downwards.
 */
#include "app/Hud.h"

#include <GL/freeglut.h>
#include <GL/gl.h>

#include <algorithm>
#include <cinttypes>
#include <cstddef>
#include <cstdio>
#include <set>

#include "app/Controls.h"
#include "app/EffectFiles.h"
#include "app/FileGroups.h"
#include "app/KeyTable.h"
#include "app/OGL.h"

namespace {

constexpr int kLeft = 8;         // overlay units from the left edge to the text
constexpr int kTop = 8;          // from the top edge to the box
constexpr int kLineHeight = 15;  // the 8 x 13 font with two rows of space
constexpr int kCharWidth = 8;
constexpr int kPadding = 5;
constexpr int kOverlayWidth = 1024;
constexpr int kOverlayHeight = 768;
// (1024 - 8 - 5) / 8 gives 126 characters; the height below gives (768 - 8 - 10) / 15 = 50 lines.
constexpr size_t kMostCharacters = (kOverlayWidth - kLeft - kPadding) / kCharWidth;
constexpr size_t kMostLines = (kOverlayHeight - kTop - 2 * kPadding) / kLineHeight;
// Must equal the number of entries Lines starts its list with, since Draw finds a status's warning
// flag by subtracting it from the line's index.
constexpr size_t kFixedLines = 5;  // before the status lines

constexpr size_t kKeysWidth = 100;  // characters of a keys line: 800 of the 1024 units

template <typename... Args>
std::string format(const char* pattern, Args... args) {
  // snprintf cuts a longer line at 159 characters. That is still past the 126 that DrawnLines
  // keeps, so such a line gets its "..." there.
  char line[160];
  std::snprintf(line, sizeof line, pattern, args...);
  return line;
}

// x4, x1, x1/16: the speeds are powers of two.
std::string speedText(double speed) {
  if (speed >= 1) return format("x%g", speed);
  return format("x1/%g", 1 / speed);
}

std::string playbackLine(const HudFacts& facts) {
  return format("%s at %s%s", facts.Paused ? "paused" : "playing", speedText(facts.Speed).c_str(),
                facts.Looping ? ", looping the last effect" : "");
}

std::string costLine(const HudFacts& facts) {
  // Guards the division before the first frame, when the mean is 0. Effects of 4 ms in a frame of
  // 16 ms read as 25 %.
  const double share = facts.FrameSeconds > 0 ? 100 * facts.EffectsSeconds / facts.FrameSeconds : 0;
  return format("frame %.2f ms (mean of 60), effects %.2f ms (%.0f %%%s)",
                facts.FrameSeconds * 1000, facts.EffectsSeconds * 1000, share,
                facts.Fenced ? ", timed to glFinish" : "");
}

// The time to the millisecond and the frame of 1/60 s nearest to it, as the step keys count.
std::string lastEffectLine(const HudFacts& facts) {
  if (facts.LastEffect.empty()) return "last effect: none yet";
  return format("last effect: %s, seed %" PRIu32 ", t = %.3f s, frame %ld",
                facts.LastEffect.c_str(), facts.LastSeed, facts.EffectSeconds,
                Controls::FrameOf(facts.EffectSeconds));
}

std::string viewLine(const HudFacts& facts) {
  const std::string overdraw =
      facts.Overdraw ? "overdraw " + DescribeOverdraw(facts.Layers) : "overdraw off";
  return format("background %s, %s, camera at %s%s", BackgroundName(facts.Shown), overdraw.c_str(),
                DistanceText(facts.CameraDistance).c_str(), facts.Framed ? " (framed by f)" : "");
}

}  // namespace

// Three places below 1 unit, where a close look is, one up to 1000, none beyond.
std::string DistanceText(double distance) {
  const int places = distance < 1 ? 3 : distance < 1000 ? 1 : 0;
  return format("%.*f", places, distance);
}

// The colour is set before each glRasterPos because GL latches the current colour into the raster
// position; a glColor after it would not change the bitmaps. The position is set again for the
// second pass because drawing the string moves it along.
void DrawShadowedText(int x, int y, const std::string& text, float red, float green, float blue) {
  glColor3f(0, 0, 0);  // a shadow, so the text reads on light particles too
  glRasterPos2i(x + 1, y + 1);
  glutBitmapString(GLUT_BITMAP_8_BY_13, reinterpret_cast<const unsigned char*>(text.c_str()));
  glColor3f(red, green, blue);
  glRasterPos2i(x, y);
  glutBitmapString(GLUT_BITMAP_8_BY_13, reinterpret_cast<const unsigned char*>(text.c_str()));
}

// Leaves blending off and its own blend function and colour set, so a caller that needs the
// earlier state has to save it, as Hud::Draw does.
void DrawShadeBox(int left, int top, int width, int height) {
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glColor4f(0, 0, 0, 0.45f);
  glRecti(left, top, left + width, top + height);
  glDisable(GL_BLEND);
}

// Writes round a ring: the 61st frame replaces the first. Until the ring is full the frames kept
// are slots 0 to count_ - 1, and a mean does not depend on their order, so the means can sum from
// slot 0 in both cases.
void FrameTimes::Add(double frameSeconds, double effectsSeconds) {
  frames_[static_cast<size_t>(next_)] = frameSeconds;
  effects_[static_cast<size_t>(next_)] = effectsSeconds;
  next_ = (next_ + 1) % kFrames;
  count_ = std::min(count_ + 1, kFrames);
}

double FrameTimes::MeanFrame() const {
  if (count_ == 0) return 0;
  double sum = 0;
  for (int i = 0; i < count_; ++i) sum += frames_[static_cast<size_t>(i)];
  return sum / count_;
}

double FrameTimes::MeanEffects() const {
  if (count_ == 0) return 0;
  double sum = 0;
  for (int i = 0; i < count_; ++i) sum += effects_[static_cast<size_t>(i)];
  return sum / count_;
}

// A group is told by its key only when groups of several keys drew: one file playing reads as
// its own numbering.
std::vector<std::string> GroupLines(const std::vector<TEffets::GroupFigures>& groups) {
  const auto quadsOf = [](const TEffets::GroupFigures& f) {
    return f.Particles + f.Children + f.TrailQuads;
  };
  int64_t all = 0;
  std::set<int32_t> keys;
  // Starts at 1 to leave out the built-in effects' place 0. This first pass is needed because the
  // share and the key prefix of even the first line depend on every group that drew.
  for (size_t g = 1; g < groups.size(); ++g) {
    if (quadsOf(groups[g]) == 0) continue;
    all += quadsOf(groups[g]);
    keys.insert(OwnerOfPlace(g).Key);
  }
  std::vector<std::string> lines;
  size_t more = 0;
  for (size_t g = 1; g < groups.size(); ++g) {
    const int64_t quads = quadsOf(groups[g]);
    if (quads == 0) continue;
    // Groups past the limit are only counted, but their quads are already in the total, so the
    // shares shown may add up to less than 100 %.
    if (lines.size() == kMostGroupLines) {
      ++more;
      continue;
    }
    const PlaceOwner owner = OwnerOfPlace(g);
    std::string line =
        owner.Key == 0 ? "group " + std::to_string(g) : "group " + std::to_string(owner.Group + 1);
    if (keys.size() > 1 && owner.Key != 0) line = EffectFiles::KeyName(owner.Key) + " " + line;
    lines.push_back(line + ": " + FiguresText(groups[g]) +
                    format(", %.0f %% of the quads",
                           100.0 * static_cast<double>(quads) / static_cast<double>(all)));
  }
  if (more > 0) lines.push_back(format("and %zu more groups", more));
  return lines;
}

// The statuses have to follow the fixed lines directly and in the order of statuses_, and the keys
// have to come last: DrawnLines and Draw locate them by counting from the two ends.
std::vector<std::string> Hud::Lines(const HudFacts& facts) const {
  std::vector<std::string> lines = {format("particles: %" PRId32 " drawn, %" PRId32 " waiting",
                                           facts.Counts.Started, facts.Counts.Waiting),
                                    playbackLine(facts), costLine(facts), lastEffectLine(facts),
                                    viewLine(facts)};
  for (const Status& status : statuses_) lines.push_back(status.text);
  lines.insert(lines.end(), facts.Emitting.begin(), facts.Emitting.end());
  for (std::string& group : GroupLines(facts.Groups)) lines.push_back(std::move(group));
  for (std::string& keys : KeysLines(kKeysWidth)) lines.push_back(std::move(keys));
  return lines;
}

std::vector<std::string> Hud::DrawnLines(const HudFacts& facts) const {
  std::vector<std::string> lines = Lines(facts);
  const auto keys = static_cast<std::ptrdiff_t>(KeysLines(kKeysWidth).size());
  if (lines.size() > kMostLines) {
    lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(kMostLines) - keys, lines.end() - keys);
  }
  for (std::string& line : lines) {
    if (line.size() > kMostCharacters) line = line.substr(0, kMostCharacters - 3) + "...";
  }
  return lines;
}

// A status set again is changed in place and keeps its position; one taken away and set later goes
// to the end. Empty text for a name not kept does nothing.
void Hud::SetStatus(const std::string& name, std::string text, bool warning) {
  auto found = std::find_if(statuses_.begin(), statuses_.end(),
                            [&](const Status& status) { return status.name == name; });
  if (text.empty()) {
    if (found != statuses_.end()) statuses_.erase(found);
  } else if (found != statuses_.end()) {
    found->text = std::move(text);
    found->warning = warning;
  } else {
    statuses_.push_back({name, std::move(text), warning});
  }
}

// Bitmaps are textured, blended and depth-tested like any fragment, so all three go off
// here; the box is filled even in the debug view's outline mode.
void Hud::Draw(const HudFacts& facts) const {
  const std::vector<std::string> lines = DrawnLines(facts);
  size_t longest = 0;
  for (const std::string& line : lines) longest = std::max(longest, line.size());
  // Covers what the drawing below changes: the enables, the current colour and raster position,
  // the polygon mode, and the blend function, which belongs to the colour buffer group.
  glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_POLYGON_BIT | GL_COLOR_BUFFER_BIT);
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_DEPTH_TEST);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  // Starts one padding left of the text and is two wider than the longest line, which leaves the
  // same margin on both sides.
  DrawShadeBox(kLeft - kPadding, kTop, static_cast<int>(longest) * kCharWidth + 2 * kPadding,
               static_cast<int>(lines.size()) * kLineHeight + 2 * kPadding);
  const size_t keysAt = lines.size() - KeysLines(kKeysWidth).size();
  for (size_t i = 0; i < lines.size(); ++i) {
    // The first baseline is 8 + 5 + 15 - 4 = 24; the 4 units left under it in the row hold the
    // descenders.
    const int baseline = kTop + kPadding + static_cast<int>(i + 1) * kLineHeight - 4;
    // The first test keeps the unsigned subtraction from wrapping. The test against keysAt matters
    // when statuses were cut: the keys then stand at indices that would otherwise match a removed
    // status and take its warning colour.
    const bool warning = i >= kFixedLines && i < keysAt && i - kFixedLines < statuses_.size() &&
                         statuses_[i - kFixedLines].warning;
    if (warning) {
      DrawShadowedText(kLeft, baseline, lines[i], 1.0f, 0.45f, 0.35f);
    } else {
      DrawShadowedText(kLeft, baseline, lines[i], 1, 1, 1);
    }
  }
  glPopAttrib();
}
