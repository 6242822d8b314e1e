// What the mouse state needs of the host: cursor, two buttons, a wheel accumulator that can
// be read and reset, and whether the window is still open.
#pragma once

#include <cstdint>

class MouseHost {
 public:
  virtual ~MouseHost() = default;
  virtual void CursorPos(int32_t& x, int32_t& y) = 0;  // window pixels
  virtual uint8_t Button(int button) = 0;              // 0 left, 1 right; 1 pressed, 0 released
  virtual int32_t Wheel() = 0;                         // steps accumulated since the last reset
  virtual void SetWheel(int32_t position) = 0;
  virtual bool WindowOpen() = 0;
};
