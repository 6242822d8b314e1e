#include "input/Inputs.h"

// The key table first, then the mouse, whose creation poll runs now.
TInputs::TInputs(KeyboardHost& keyboard, MouseHost& mouse) : mouse_(mouse) {
  Clavier = std::make_unique<TClavier>(keyboard);
  Souris = std::make_unique<TSouris>(mouse);
}

TInputs::~TInputs() {
  Souris.reset();
  Clavier.reset();
}

void TInputs::Update() {
  Souris->Update();
  Clavier->Update();
  if (!mouse_.WindowOpen()) Quit = 1;
}
