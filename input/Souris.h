// TSouris: the mouse as found by the latest poll, with its movement since the poll before.
#pragma once

#include <cstdint>

#include "platform/MouseHost.h"

class TSouris {
 public:
  explicit TSouris(MouseHost& host);  // the creation poll; deltas stay 0
  void Update();

  int32_t X = 0;  // cursor, window pixels
  int32_t Y = 0;
  int32_t PrevX = 0;  // X before the latest poll
  int32_t PrevY = 0;
  int32_t DeltaX = 0;  // X - PrevX
  int32_t DeltaY = 0;
  uint8_t LeftButton = 0;  // 1 pressed, 0 released
  uint8_t RightButton = 0;
  int32_t Wheel = 0;  // wheel steps since the poll before, + away from the user

 private:
  void readButtons();
  MouseHost& host_;  // borrowed
};
