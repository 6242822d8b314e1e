/*
 * Both set-up calls finish before the program's own work starts.
 */
#include "app/Environment.h"
#include "app/Program.h"

int main(int argc, char** argv) {
  UseHugePagesForLargeBlocks(argv);
  SetFloatingPointEnvironment();
  return RunReportingErrors([argc, argv] { return RunWithArguments(argc, argv); });
}
