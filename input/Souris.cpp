#include "input/Souris.h"

// Runs before the window opens, so the position read here may be (0, 0): it only serves as
// the starting point of the first deltas.
TSouris::TSouris(MouseHost& host) : host_(host) {
  host_.CursorPos(X, Y);
  host_.CursorPos(PrevX, PrevY);
  Wheel = host_.Wheel();
  readButtons();
  host_.SetWheel(0);
}

void TSouris::Update() {
  PrevX = X;
  PrevY = Y;
  host_.CursorPos(X, Y);
  // Wrapping, like the 32-bit arithmetic of the host's own coordinates.
  DeltaX = static_cast<int32_t>(static_cast<uint32_t>(X) - static_cast<uint32_t>(PrevX));
  DeltaY = static_cast<int32_t>(static_cast<uint32_t>(Y) - static_cast<uint32_t>(PrevY));
  Wheel = host_.Wheel();
  readButtons();
  host_.SetWheel(0);  // the next poll reads only the movement made after this one
}

void TSouris::readButtons() {
  LeftButton = host_.Button(0);
  RightButton = host_.Button(1);
}
