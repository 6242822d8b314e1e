// A bake of an effect that both adds light and covers what is behind it, as two layers: one
// sheet of what covers (alpha and premultiplied groups) with its recovered alpha, and one of
// the light (additive groups), played back by two particles, one per layer, in the order the
// layers are drawn.
//
// Every blend the particles use is affine in what is behind: adding light keeps the background
// B whole, covering keeps B (1 - a). So the live effect over any background shows
// B T + K, where K is its render on black and T the product of 1 - a over the covering
// particles alone, whatever the order they and the light were drawn in; the covering layer
// recovered from the covering groups alone, on black and on white, has exactly that T. The
// light then goes either under the cover (the light groups' own render on black), which is
// right to the level when every light particle is drawn before every covering one, as an
// explosion's fire before its smoke; or over it (what the whole effect shows on black beyond
// the covering layer: the light as it shows through what covers it), which is right wherever
// nothing adds past white. Only the light that live adds past white (over a light background)
// and then goes under a cover differs: live, the cover dims white; played back, the cover dims
// the background and the light comes on top of it.
#pragma once

#include <string>

#include "effects/EffectDescription.h"
#include "tools/filmstrip/Picture.h"

// Where the light layer goes in the note: the first drawn, or the second.
enum class LayerOrder {
  LightUnderCover,  // every light particle is drawn before every covering one
  LightOverCover,   // otherwise: the light as it shows through what covers it
};

// The effect with only its light groups (light = true) or only its covering ones showing: the
// others are still made, moved and drawn (so every random draw stays as it was), at opacity 0.
EffectDescription OnlyLayer(const EffectDescription& described, bool light);

// Under the cover when the light groups all come before the covering ones and the particles
// are drawn in the order of their groups: nothing emitted over time, nothing looping, no
// children (those join the drawing order as they come).
LayerOrder ChooseLayerOrder(const EffectDescription& described);

// The light layer from the render on black of what it holds (the light groups alone, or the
// whole effect) less the covering layer's render on black (none when the light goes under the
// cover). Straight: the alpha is the brightest channel and the colour the light over it, so
// added (blend = "add") it gives the light back; premultiplied: the light itself with alpha 0.
Picture RecoverLight(const Picture& onBlack, const Picture* coverOnBlack, bool premultiplied);

// NAME.png -> NAME-LAYER.png, beside it.
std::string LayerSheetPath(const std::string& sheetPath, const std::string& layer);
