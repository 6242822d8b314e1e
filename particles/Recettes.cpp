// The recipes of the four effects: each turns one call into a set of particles with their
// fields, start delays and draw order. Random draws come in a fixed order per particle.
#include <cmath>
#include <string>

#include "maths/Numeric.h"
#include "particles/Effets.h"

namespace {

// k tenths of a degree, in radians.
long double tenthsOfDegree(int32_t k) {
  return ToRadians(static_cast<long double>(k) / 10);
}

// A whole number of tenths, RandomBetween(low, high) / 10.
long double randomTenths(int32_t low, int32_t high) {
  return static_cast<long double>(RandomBetween(low, high)) / 10;
}

// Radians of a whole number of degrees, drawn as degrees by the particle: the starting
// angles are thus between about 0.02 and 6.27 degrees. Never 0, so the particle spins.
float randomSpinAngle() {
  return static_cast<float>(ToRadians(RandomBetween(1, 360)));
}

void sizeFrom(TParticule& p, const TGLTexture& picture, long double divisor) {
  p.Width = static_cast<float>(picture.Width / divisor);
  p.Height = static_cast<float>(picture.Height / divisor);
}

}  // namespace

// Start delays are products of a wave number and a step in extended precision, stored as
// doubles: wave 3 of 0.2 s starts at the double nearest 0.6, where a product of doubles
// would give the next one up (0.6000000000000001) and start that wave a frame late on a
// clock of whole frames.

void TEffets::SpawnNumber(int32_t Number, const TVecteur& Position, const TVecteur& Colour) {
  clock_.Latch();
  if (Number >= 1) {
    spawnDigits(Number, Position, Colour);
  } else {
    spawnMiss(Position, Colour);
  }
}

// All digits share one velocity, so they stay in a row; each next digit sits one width of
// the previous digit further along the camera's right axis.
void TEffets::spawnDigits(int32_t number, const TVecteur& position, const TVecteur& colour) {
  const long double a = tenthsOfDegree(RandomBetween(0, 3600));
  const long double b = tenthsOfDegree(RandomBetween(600, 900));
  const TVecteur velocity = VecMake(10 * std::cos(a), 25 * std::sin(b), 10 * std::sin(a));
  float shift = 0;
  for (char c : std::to_string(number)) {
    TGLTexture& picture = *DigitTextures[static_cast<size_t>(c - '0')];
    TParticule* p = newParticle(1);
    p->Position = position;
    p->CornerColours[0] = colour;
    p->MaxAlpha = 0.9f;
    p->Velocity = velocity;
    p->Acceleration = VecMake(0, -60, 0);
    p->Lifetime = 1.0;
    p->FadeIn = 0;
    p->FadeOut = 0.8;
    sizeFrom(*p, picture, 110);
    p->ShiftX = shift;
    p->Texture = &picture;
    shift += p->Width;
    add(p);
  }
}

void TEffets::spawnMiss(const TVecteur& position, const TVecteur& colour) {
  TParticule* p = newParticle(1);
  const long double a = tenthsOfDegree(RandomBetween(0, 3600));
  const long double b = tenthsOfDegree(RandomBetween(600, 900));
  p->Position = position;
  p->CornerColours[0] = colour;
  p->MaxAlpha = 0.9f;
  p->Velocity = VecMake(20 * std::cos(a), 30 * std::sin(b), 20 * std::sin(a));
  p->Acceleration = VecMake(0, -80, 0);
  p->Lifetime = 1.0;
  p->FadeIn = 0;
  p->FadeOut = 0.8;
  sizeFrom(*p, *MissTexture, 110);
  p->Texture = MissTexture.get();
  add(p);
}

void TEffets::SpawnBurst(const TVecteur& Position) {
  clock_.Latch();
  // Group 1: blue balls thrown up and out in six waves 0.15 s apart.
  for (int32_t i = 0; i <= 80; ++i) {
    TParticule* p = newParticle(2);
    p->Position = Position;
    p->SpinAngle = randomSpinAngle();
    p->SpinStep = 1.5f;
    const long double a = tenthsOfDegree(RandomBetween(0, 3600));
    const long double b = tenthsOfDegree(RandomBetween(200, 900));
    p->MaxAlpha = 0.4f;
    p->Velocity = VecMake(15 * std::cos(a), 30 * std::sin(b), 15 * std::sin(a));
    p->Acceleration = VecMake(0, -60, 0);
    p->Lifetime = 1.2;
    p->FadeIn = 0;
    p->FadeOut = 0.9;
    p->StartDelay = static_cast<double>((i / 14) * 0.15L);
    sizeFrom(*p, *BlueBallTexture, 800);
    p->Texture = BlueBallTexture.get();
    add(p);
  }
  // Group 2: balls rising on the four corners of a square, circling fast.
  constexpr long double kCorners[4][2] = {{-2, -2}, {-2, 2}, {2, -2}, {2, 2}};
  for (int32_t i = 0; i <= 20; ++i) {
    TParticule* p = newParticle(2);
    p->Position = Position;
    p->OrbitOffset = VecMake(kCorners[i % 4][0], 0, kCorners[i % 4][1]);
    p->SpinAngle = randomSpinAngle();
    p->SpinStep = 10.0f;
    p->MaxAlpha = 0.4f;
    p->Velocity = VecMake(0, 30, 0);
    p->Acceleration = VecMake(0, -60, 0);
    p->Lifetime = 1.2;
    p->FadeIn = 0;
    p->FadeOut = 0.9;
    p->StartDelay = static_cast<double>((i / 4) * 0.15L);
    sizeFrom(*p, *BlueBallTexture, 800);
    p->Texture = BlueBallTexture.get();
    add(p);
  }
  // Group 3: lights scattered round the centre, white to cyan, sized from the blue ball.
  for (int32_t i = 0; i <= 20; ++i) {
    TParticule* p = newParticle(3);
    const long double x = randomTenths(-10, 10);
    const long double y = randomTenths(-10, 10);
    const long double z = randomTenths(-10, 10);
    p->Position = VecAdd(Position, VecMake(x, y, z));
    p->CornerColours[2] = VecMake(0, 1, 1);
    p->MaxAlpha = 0.4f;
    p->Velocity = VecMake(0, 1, 0);
    p->Lifetime = 1.7;
    p->FadeIn = 0.6;
    p->FadeOut = 0.8;
    p->StartDelay = static_cast<double>((i / 5) * 0.2L);
    sizeFrom(*p, *BlueBallTexture, 200);
    p->Texture = LightTexture.get();
    add(p);
  }
}

void TEffets::SpawnSparkle(const TVecteur& Position) {
  clock_.Latch();
  // Group 1: twinkles around the centre, sized from the blue ball, in 26 waves 0.1 s apart.
  for (int32_t i = 0; i <= 100; ++i) {
    TParticule* p = newParticle(4);
    p->Billboard = 1;
    p->Position = Position;
    const long double ox = randomTenths(-20, 20);
    const long double oz = randomTenths(-20, 20);
    const long double oy = randomTenths(-5, 20);
    p->OrbitOffset = VecMake(ox, oy, oz);
    p->SpinAngle = randomSpinAngle();
    p->SpinStep = static_cast<float>(randomTenths(1, 20));
    p->CornerColours[0] = VecMake(randomTenths(0, 10), 1, 1);
    const long double g = randomTenths(0, 10);
    const long double b = randomTenths(0, 10);
    p->CornerColours[2] = VecMake(0, g, b);
    p->MaxAlpha = 0.6f;
    const long double vx = randomTenths(0, 10);
    const long double vy = randomTenths(0, 10);
    const long double vz = randomTenths(0, 10);
    p->Velocity = VecMake(vx, vy, vz);
    p->Lifetime = 1.5;
    p->FadeIn = 0.2;
    p->FadeOut = 0.8;
    p->StartDelay = static_cast<double>((i / 4) * 0.1L);
    const auto s = static_cast<float>(randomTenths(10, 30));
    sizeFrom(*p, *BlueBallTexture, 500 * static_cast<long double>(s));
    p->Texture = BlinkTexture.get();
    add(p);
  }
  // Group 2: flat glows on the ground, one every 0.2 s from 0.4 s, rising slowly.
  for (int32_t i = 2; i <= 6; ++i) {
    TParticule* p = newParticle(5);
    p->Billboard = 0;
    p->Position = Position;
    p->CornerColours[0] = VecMake(randomTenths(0, 10), 1, 1);
    const long double g = randomTenths(0, 10);
    const long double b = randomTenths(0, 10);
    p->CornerColours[2] = VecMake(0, g, b);
    p->MaxAlpha = 0.6f;
    p->Velocity = VecMake(0, randomTenths(5, 20), 0);
    p->Lifetime = 2.6;
    p->FadeIn = 0.2;
    p->FadeOut = 1.5;
    p->StartDelay = static_cast<double>(i * 0.2L);
    const auto s = static_cast<float>(randomTenths(10, 40));
    sizeFrom(*p, *GlowTexture, 45 * static_cast<long double>(s));
    p->Texture = GlowTexture.get();
    add(p);
  }
}
