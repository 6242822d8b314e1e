/*
 * Records where a particle has been and turns that path into a strip of quads facing the eye, to
 * be measured, cut and drawn. Add stores places by age in a pooled ring; TrailStrip walks them
 * back from the live head into coloured vertex pairs, which CutTrailStrip can shorten and
 * DrawTrail sends to OpenGL. TrailCost measures pieces just as CutTrailStrip does, so cost and cut
 * agree. Test the handle before Add or TrailStrip: both reach through its pool pointer unchecked.
 */
#include "effects/Trail.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "texture/TGLTexture.h"

namespace {

TVecteur pointOf(const TrailPoint& p) {
  return VecMake(p.X, p.Y, p.Z);
}

TVecteur minus(const TVecteur& a, const TVecteur& b) {
  return {a.X - b.X, a.Y - b.Y, a.Z - b.Z};
}

TVecteur cross(const TVecteur& a, const TVecteur& b) {
  return {a.Y * b.Z - a.Z * b.Y, a.Z * b.X - a.X * b.Z, a.X * b.Y - a.Y * b.X};
}

long double length(const TVecteur& v) {
  return std::sqrt(v.X * v.X + v.Y * v.Y + v.Z * v.Z);
}

TVecteur between(const TVecteur& a, const TVecteur& b, long double share) {
  return {a.X + (b.X - a.X) * share, a.Y + (b.Y - a.Y) * share, a.Z + (b.Z - a.Z) * share};
}

// A place on the trail and its age.
struct Place {
  double Age;
  TVecteur At;
};

// From the head back to exactly Length behind it, or to the oldest place kept.
std::vector<Place> placesBack(const TrailHistory& history, double age, const TVecteur& head) {
  const double cut = age - static_cast<double>(history.Look().Length);
  std::vector<Place> places{{age, head}};
  for (size_t k = history.Size(); k-- > 0;) {
    const TrailPoint& p = history.Point(k);
    if (p.Age >= places.back().Age) continue;  // the head's own update, or a clock gone back
    if (p.Age <= cut) {
      // The tail is interpolated between the last place newer than the cut and this one. With
      // Length 2 and age 5 the cut is 3; places aged 3.5 and 2.5 give a share of 0.5.
      const Place& newer = places.back();
      const double share = (newer.Age - cut) / (newer.Age - p.Age);
      places.push_back({cut, between(newer.At, pointOf(p), share)});
      break;
    }
    places.push_back({p.Age, pointOf(p)});
  }
  return places;
}

}  // namespace

TrailHistory::TrailHistory(std::shared_ptr<TrailPool> Pool, std::shared_ptr<const TrailLook> Look,
                           const TVecteur& Start, TGLTexture* Texture,
                           std::shared_ptr<CachedPicture> Owned) {
  // Pool is used at once, so it must not be null. When Take gives kNone the handle stays empty and
  // the look and picture are not kept.
  const uint32_t ring = Pool->Take();
  if (ring == TrailPool::kNone) return;
  pool_ = std::move(Pool);
  ring_ = ring;
  TrailPool::Ring& r = pool_->At(ring_);
  r.Look = std::move(Look);
  r.Texture = Texture;
  r.Owned = std::move(Owned);
  // Add reads Length through the ring's look, so the look must be in place first.
  Add(0, Start);
}

TrailHistory::~TrailHistory() {
  release();
}

// Moving empties Other's pool pointer, so only one handle gives the ring back; the ring number
// left in Other is no longer used.
TrailHistory::TrailHistory(TrailHistory&& Other) noexcept
    : pool_(std::move(Other.pool_)), ring_(Other.ring_) {}

TrailHistory& TrailHistory::operator=(TrailHistory&& Other) noexcept {
  if (this != &Other) {
    release();
    pool_ = std::move(Other.pool_);
    ring_ = Other.ring_;
  }
  return *this;
}

void TrailHistory::release() {
  if (pool_) pool_->Give(ring_);
  pool_.reset();
}

// The ring keeps the places in the order they came: the oldest leave from its front, the newest
// join its back.
void TrailHistory::Add(double Age, const TVecteur& Position) {
  TrailPool::Ring& ring = pool_->At(ring_);
  TrailPoint* points = pool_->Points(ring_);
  const auto at = [&](uint32_t k) -> TrailPoint& { return points[(ring.First + k) % kMostPoints]; };
  const double spacing = static_cast<double>(ring.Look->Length) / (kMostPoints - 2);
  // Also refuses an age that went backwards, so stored ages keep rising. With Length 4 and a ring
  // of 10 places, for example, the spacing would be 0.5 seconds.
  if (ring.Count > 0 && Age - at(ring.Count - 1).Age < spacing) return;
  const double cut = Age - static_cast<double>(ring.Look->Length);
  // A place leaves only when the next one is also at or behind the cut, so placesBack still has
  // one to interpolate from. With a cut at 3, ages 1, 2 and 4 lose only the 1.
  uint32_t old = 0;
  while (old + 1 < ring.Count && at(old + 1).Age <= cut) ++old;
  // A ring still full gives up its oldest place, or the write below would land on it.
  if (ring.Count - old == kMostPoints) ++old;
  ring.First = static_cast<uint32_t>((ring.First + old) % kMostPoints);
  ring.Count -= old;
  at(ring.Count) = {Age, static_cast<float>(Position.X), static_cast<float>(Position.Y),
                    static_cast<float>(Position.Z)};
  ++ring.Count;
}

std::vector<TrailVertex> TrailStrip(const TrailHistory& History, double Age, const TVecteur& Head,
                                    const TVecteur& Eye, const TVecteur& Colour, double Alpha) {
  const TrailLook& look = History.Look();
  const std::vector<Place> places = placesBack(History, Age, Head);
  const size_t n = places.size();
  std::vector<TrailVertex> strip;
  if (n < 2) return strip;
  // Each vertex's edge runs across the trail and across the line of sight, so the strip
  // faces the eye; a place where the trail does not move takes its neighbour's.
  std::vector<TVecteur> across(n);
  std::vector<bool> found(n, false);
  for (size_t k = 0; k < n; ++k) {
    const TVecteur along = minus(places[k == 0 ? 0 : k - 1].At, places[k + 1 < n ? k + 1 : k].At);
    const TVecteur side = cross(along, minus(Eye, places[k].At));
    const long double size = length(side);
    // The side is zero where the trail stands still or points straight at the eye, and cannot be
    // normalised.
    if (size > 0 && std::isfinite(size)) {
      across[k] = VecScale(side, 1 / size);
      found[k] = true;
    }
  }
  const auto first = std::find(found.begin(), found.end(), true);
  if (first == found.end()) return strip;  // the particle has not moved
  // Places before the first known side borrow it; later gaps repeat the latest one. If only places
  // 1 and 3 have sides, 0 and 2 use that of 1.
  TVecteur last = across[static_cast<size_t>(first - found.begin())];
  for (size_t k = 0; k < n; ++k) {
    if (found[k]) last = across[k];
    TrailVertex v;
    v.Centre = places[k].At;
    v.U = (Age - places[k].Age) / static_cast<double>(look.Length);
    const long double half = look.Width * CurveXAt(look.WidthCurve, v.U) / 2;
    v.Across = VecScale(last, half);
    const TVecteur tint = CurveAt(look.ColourCurve, v.U);
    v.Alpha = static_cast<float>(Alpha * static_cast<double>(CurveXAt(look.AlphaCurve, v.U)));
    v.Red = static_cast<float>(Colour.X * tint.X);
    v.Green = static_cast<float>(Colour.Y * tint.Y);
    v.Blue = static_cast<float>(Colour.Z * tint.Z);
    strip.push_back(v);
  }
  return strip;
}

namespace {

// The share of the window the piece of the strip from a to b covers: a quad whose corners are
// both edges there, however the edges turn.
long double pieceShare(const TrailVertex& a, const TrailVertex& b, const WindowMeasure& view) {
  // The corners go round the outline, out along one edge and back along the other; another order
  // would describe a different quad.
  return view.QuadShare({VecAdd(a.Centre, a.Across), VecAdd(b.Centre, b.Across),
                         minus(b.Centre, b.Across), minus(a.Centre, a.Across)});
}

}  // namespace

// The strip as the pass will draw it, seen from the view's eye.
DrawnCost TrailCost(const TrailHistory& History, double Age, const TVecteur& Head,
                    const WindowMeasure& View) {
  const std::vector<TrailVertex> strip = TrailStrip(History, Age, Head, View.Eye(), {1, 1, 1}, 1);
  DrawnCost cost;
  for (size_t k = 0; k + 1 < strip.size(); ++k) {
    ++cost.Quads;
    cost.Windows += pieceShare(strip[k], strip[k + 1], View);
  }
  return cost;
}

long double CutTrailStrip(std::vector<TrailVertex>& Strip, const WindowMeasure& View,
                          long double Windows) {
  long double kept = 0;
  size_t pieces = 0;
  for (; pieces + 1 < Strip.size(); ++pieces) {
    const long double share = pieceShare(Strip[pieces], Strip[pieces + 1], View);
    // Stops at the first piece that does not fit, even if a later one would, so the strip stays
    // unbroken from the head. Pieces of 0.2, 0.3 and 0.4 with Windows at 0.6 keep two and return
    // 0.5.
    if (kept + share > Windows) break;
    kept += share;
  }
  // Two pieces need three vertex pairs; a lone pair would draw nothing, so it goes too.
  Strip.resize(pieces == 0 ? 0 : pieces + 1);
  return kept;
}

void DrawTrail(const std::vector<TrailVertex>& Strip, TGLTexture* Texture, ParticleBlend Blend,
               bool Debug, DrawingPass& Pass) {
  if (Strip.size() < 2) return;
  const bool plain = Texture == nullptr;
  if (!plain && Texture->TextureID == 0 && !Debug) return;  // a picture that did not load
  // Counted before the pass is asked whether it draws, so strips not sent to OpenGL are included.
  Pass.TrailQuads += static_cast<int64_t>(Strip.size() - 1);
  if (!Pass.Drawing()) return;
  if (Pass.Counting()) {
    Pass.BeginCounting();
  } else if (Debug) {
    Pass.End();
    glColor3f(1, 1, 0);
  } else {
    Pass.Begin(Texture, Blend);
    if (plain) glDisable(GL_TEXTURE_2D);
  }
  const bool coloured = !Pass.Counting() && !Debug;
  glBegin(GL_QUAD_STRIP);
  for (const TrailVertex& v : Strip) {
    if (coloured) {
      // Premultiplied blending expects colour already scaled by alpha: red 0.8 at alpha 0.5 goes
      // out as 0.4.
      const float keep = Blend == ParticleBlend::Premultiplied ? v.Alpha : 1;
      glColor4f(v.Red * keep, v.Green * keep, v.Blue * keep, v.Alpha);
    }
    const auto u = static_cast<GLfloat>(v.U);
    glTexCoord2f(u, 0);
    glVertex3f(static_cast<GLfloat>(v.Centre.X + v.Across.X),
               static_cast<GLfloat>(v.Centre.Y + v.Across.Y),
               static_cast<GLfloat>(v.Centre.Z + v.Across.Z));
    glTexCoord2f(u, 1);
    glVertex3f(static_cast<GLfloat>(v.Centre.X - v.Across.X),
               static_cast<GLfloat>(v.Centre.Y - v.Across.Y),
               static_cast<GLfloat>(v.Centre.Z - v.Across.Z));
  }
  glEnd();
  // Undoes the glDisable above for whatever is drawn next; OpenGL allows it only after glEnd.
  if (coloured && plain) glEnable(GL_TEXTURE_2D);
}
