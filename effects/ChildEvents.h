// What a group's particles make at their events: children of another group of the same file,
// made where the particle is at that moment. The reader fills these; effects/Children makes
// the children.
#pragma once

#include <cstdint>
#include <string>

// One event of a particle's life and the children it makes.
struct ChildEvent {
  int32_t Group = -1;               // into the description's groups; -1: the event makes nothing
  int32_t Count = 0;                // children made at once (birth, death, hit)
  long double Rate = 0;             // children a second of the parent's age (while alive)
  long double InheritVelocity = 0;  // share of the parent's velocity added to the child's
  bool InheritColour = false;       // the child's colours times the parent's of the moment
  bool On() const { return Group >= 0; }
};

struct GroupEvents {
  ChildEvent Birth;       // at the particle's first update, where it started
  ChildEvent Death;       // at the update that ends its life, where it is then
  ChildEvent WhileAlive;  // at Rate over its life, spread along its path
  ChildEvent Hit;         // where it meets its ground plane ('collide'), once per landing
  bool Any() const { return Birth.On() || Death.On() || WhileAlive.On() || Hit.On(); }
};
