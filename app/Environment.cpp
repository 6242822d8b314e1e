/*
 * Sets x87 arithmetic, seeds the random numbers from a nanosecond count, and turns on glibc's huge
 * pages, which are read at program start, so the program executes itself again with them set.
 */
#include "app/Environment.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string_view>

#include "maths/Numeric.h"

#if defined(__i386__) || defined(__x86_64__)
#include <fpu_control.h>
#define TP_HAS_X87 1
#endif

void SetFloatingPointEnvironment() {
#ifdef TP_HAS_X87
  // Masks all six x87 exceptions, rounds to nearest and keeps the 64-bit significand; SSE
  // arithmetic is not affected.
  fpu_control_t word = 0x133F;
  _FPU_SETCW(word);
#endif
}

uint16_t FloatingPointControlWord() {
#ifdef TP_HAS_X87
  fpu_control_t word = 0;
  _FPU_GETCW(word);
  return static_cast<uint16_t>(word);
#else
  return 0;
#endif
}

uint64_t HighResolutionCount() {
  using Nanoseconds = std::chrono::nanoseconds;
  const auto since = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<uint64_t>(std::chrono::duration_cast<Nanoseconds>(since).count());
}

void SeedRandom() {
  RandomSeed = static_cast<uint32_t>(HighResolutionCount());
}

namespace {
constexpr std::string_view kHugePages = "glibc.malloc.hugetlb=";
}  // namespace

std::optional<std::string> TunablesWithHugePages(const char* Current) {
  const std::string_view current = Current ? Current : "";
  // An entry already there wins, whatever its value: "a=1:glibc.malloc.hugetlb=0" matches at start
  // 4 and gives nullopt.
  for (size_t start = 0; start <= current.size();) {
    const size_t end = std::min(current.find(':', start), current.size());
    if (current.substr(start, end - start).starts_with(kHugePages)) return std::nullopt;
    start = end + 1;
  }
  std::string wanted(current);
  if (!wanted.empty()) wanted += ':';
  wanted += kHugePages;
  wanted += '1';
  return wanted;
}

void UseHugePagesForLargeBlocks(char** Argv) {
  const std::optional<std::string> wanted = TunablesWithHugePages(std::getenv("GLIBC_TUNABLES"));
  // The variable set below survives the exec, so the second run stops here instead of executing
  // itself forever.
  if (!wanted || !Argv || !Argv[0]) return;
  // By the file's own path, so that the process keeps its name (ps, pgrep) and its argv[0].
  std::string self(4096, '\0');
  const ssize_t length = readlink("/proc/self/exe", self.data(), self.size() - 1);
  // readlink cuts a long path without an error, so one that fills the buffer is refused.
  if (length <= 0 || static_cast<size_t>(length) >= self.size() - 1) return;
  self.resize(static_cast<size_t>(length));
  if (setenv("GLIBC_TUNABLES", wanted->c_str(), 1) != 0) return;
  execv(self.c_str(), Argv);  // only returns when it fails: the program goes on as it is
}
