// The recipe of an effect read from a file: the same steps as the built-in recipes, with the
// numbers, the pictures and the order of the random draws taken from its description. Its
// particles reach the engine through TEffets::NewParticle and Add, like any ready particle.
#pragma once

#include "effects/EffectDescription.h"
#include "maths/Vecteur.h"

class TEffets;

// Spawns the effect's groups in order, each particle's draws in the stated order.
void SpawnEffect(TEffets& Effets, const EffectDescription& Effect, const TVecteur& Position);
