#include "app/Environment.h"
#include "app/Program.h"

int main() {
  SetFloatingPointEnvironment();
  return RunTestParticules();
}
