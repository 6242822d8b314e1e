/*
 * Turns clock readings and samples into figures and text; the statistics sort their own copies, so
 * a caller's frame order survives.
 */
#include "bench/BenchSupport.h"

#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace framebench {

double Milliseconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

double ThreadCpuMicroseconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  // An even count averages the middle two: 1, 2, 4, 9 gives 3.
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double Quantile(std::vector<double> values, double q) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  // q must lie within 0 to 1 to index inside the values: ten of them at 0.95 give 8.55, rounded to
  // index 9.
  const auto rank = static_cast<size_t>(std::lround(q * static_cast<double>(values.size() - 1)));
  return values[rank];
}

std::string List(const std::vector<double>& values) {
  std::string text;
  for (double v : values) {
    char item[32];
    // An item past 31 characters is cut, not overrun.
    std::snprintf(item, sizeof item, "%s%.2f", text.empty() ? "" : " ", v);
    text += item;
  }
  return text;
}

}  // namespace framebench
