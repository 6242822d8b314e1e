// TInputs: the one input object of the program; it owns the mouse state and the key table
// and polls both once per loop pass, before the frame, so every reader sees one snapshot.
#pragma once

#include <cstdint>
#include <memory>

#include "input/Clavier.h"
#include "input/Souris.h"

class TInputs {
 public:
  TInputs(KeyboardHost& keyboard, MouseHost& mouse);
  ~TInputs();
  TInputs(const TInputs&) = delete;
  TInputs& operator=(const TInputs&) = delete;

  void Update();

  uint8_t Quit = 0;  // 1 once a poll has found the window closed; never set back
  std::unique_ptr<TSouris> Souris;
  std::unique_ptr<TClavier> Clavier;

 private:
  MouseHost& mouse_;  // borrowed
};
