// The recipe of an effect read from a file: the same steps as the built-in recipes, with the
// numbers, the pictures and the order of the random draws taken from its description. Its
// particles reach the engine through TEffets::NewParticle and Add, like any ready particle.
#pragma once

#include <cstdint>
#include <memory>

#include "effects/EffectDescription.h"
#include "maths/Vecteur.h"

class TEffets;
class ChildSource;
struct ParentState;

// Spawns the effect's groups in order, each particle's draws in the stated order: the first
// Most of its particles, in that order, and no draw for the others. Returns how many it made.
int64_t SpawnEffect(TEffets& Effets, const EffectDescription& Effect, const TVecteur& Position,
                    int64_t Most = INT64_MAX);

// One particle of a group, index Index, as an emitter makes it. The caller has called
// BeginSpawn.
void SpawnParticle(TEffets& Effets, const EffectGroup& Group, int32_t Index,
                   const TVecteur& Position, const std::shared_ptr<ChildSource>& Source = nullptr);

// A child made at its parent's event: where the parent is, with its share of the parent's
// velocity and colour; Source makes its own children in turn. The caller draws from the
// child's group's generator.
void SpawnChild(TEffets& Effets, const EffectGroup& Group, int32_t Index, const ParentState& Parent,
                const std::shared_ptr<ChildSource>& Source);
