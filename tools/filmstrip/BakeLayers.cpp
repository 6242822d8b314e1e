/*
 * Supports baking an effect as two sheets: it hides one kind of group in a copy of the
 * description, chooses the drawing order of the layers, and recovers the light from renders on
 * black.
 */
#include "tools/filmstrip/BakeLayers.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

EffectDescription OnlyLayer(const EffectDescription& described, bool light) {
  EffectDescription only = described;
  for (EffectGroup& group : only.Groups) {
    // Skips the groups to keep: with light true the Add groups, with light false the others.
    if ((group.Blend == ParticleBlend::Add) == light) continue;
    // A fixed value in place of a drawn one: the draws are still made, in the group's order.
    group.MaxAlpha = EffectValue{};
  }
  return only;
}

LayerOrder ChooseLayerOrder(const EffectDescription& described) {
  if (described.Emits() || described.MakesChildren()) return LayerOrder::LightOverCover;
  bool covered = false;
  for (const EffectGroup& group : described.Groups) {
    if (group.Blend != ParticleBlend::Add) {
      covered = true;
    } else if (covered) {
      // One Add group after a covering one is enough; an effect with groups of a single kind falls
      // through to LightUnderCover.
      return LayerOrder::LightOverCover;
    }
  }
  return LayerOrder::LightUnderCover;
}

Picture RecoverLight(const Picture& onBlack, const Picture* coverOnBlack, bool premultiplied) {
  Picture light(onBlack.Width, onBlack.Height, 0, 0, 0);
  // A cover of another size counts as none.
  const bool under = !coverOnBlack || coverOnBlack->Rgba.size() != onBlack.Rgba.size();
  for (size_t i = 0; i < light.Rgba.size(); i += 4) {
    int added[3];
    for (int c = 0; c < 3; ++c) {
      const int below = under ? 0 : coverOnBlack->Rgba[i + c];
      added[c] = std::max(0, onBlack.Rgba[i + c] - below);
    }
    uint8_t* out = &light.Rgba[i];
    const int brightest = std::max({added[0], added[1], added[2]});
    out[3] = premultiplied ? 0 : static_cast<uint8_t>(brightest);
    for (int c = 0; c < 3; ++c) {
      // Straight, added light 50, 100, 25 gives alpha 100 and colour 128, 255, 64. Black keeps
      // colour 0, which also avoids dividing by zero.
      const long colour =
          premultiplied || brightest == 0 ? added[c] : std::lround(255.0 * added[c] / brightest);
      out[c] = static_cast<uint8_t>(std::clamp(colour, 0L, 255L));
    }
  }
  return light;
}

std::string LayerSheetPath(const std::string& sheetPath, const std::string& layer) {
  std::filesystem::path path(sheetPath);
  const std::string extension = path.extension().string();
  return path.replace_filename(path.stem().string() + "-" + layer + extension).string();
}
