// Another program saving an effect file while the inspector edits it, for the end-to-end test:
// numbered saves at a steady rate, by rename or in place, each after reading the file back.
// A number older than its last save found there is a save someone wrote over: lost. A save of
// its own number with another count is the panel's drag saved on it.
//   tp_outside_saves <file> rename|inplace <saves a second> <seconds> <first number>
//   tp_outside_saves <file> halves <seconds between them> <number>
// It prints "saves S lost L panel P last N" (halves: the two halves, held open between them).
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

namespace {

std::string textOf(long number, long count) {
  return "# save " + std::to_string(number) + "\n[[group]]\ncount = " + std::to_string(count) +
         "  # dragged by the test\n"
         "picture = \"boulebleue1.png\"\n"
         "size = { divisor = 200 }\n"
         "lifetime = 60\n"
         "max_alpha = 0.5\n"
         "position = { cycle = [[-10, 1, 0], [-7, 1, 0], [-4, 1, 0], [-1, 1, 0],\n"
         "                      [-10, 5, 0], [-7, 5, 0], [-4, 5, 0], [-1, 5, 0]] }\n";
}

const char* const kSecondGroup =
    "[[group]]\ncount = 1\npicture = \"boulebleue1.png\"\nsize = { divisor = 200 }\n"
    "lifetime = 60\nposition = [5, 5, 0]\n";

// The number and the count in the file now; -1 for what is not there.
void readBack(const std::string& file, long& number, long& count) {
  std::ifstream in(file);
  const std::string text{std::istreambuf_iterator<char>(in), {}};
  number = count = -1;
  std::sscanf(text.c_str(), "# save %ld", &number);
  const size_t at = text.find("\ncount = ");
  if (at != std::string::npos) count = std::strtol(text.c_str() + at + 9, nullptr, 10);
}

bool writeAll(int file, const std::string& text) {
  return write(file, text.data(), text.size()) == static_cast<ssize_t>(text.size());
}

bool save(const std::string& file, bool byRename, const std::string& text) {
  const std::string target = byRename ? file + ".writer" : file;
  const int out = open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (out < 0) return false;
  const bool written = writeAll(out, text);
  close(out);
  return written && (!byRename || std::rename(target.c_str(), file.c_str()) == 0);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: %s <file> rename|inplace|halves ...\n", argv[0]);
    return 2;
  }
  const std::string file = argv[1], mode = argv[2];
  using Clock = std::chrono::steady_clock;
  if (mode == "halves") {
    const long number = std::atol(argv[4]);
    const int out = open(file.c_str(), O_WRONLY | O_TRUNC);
    if (out < 0 || !writeAll(out, textOf(number, 1))) return 1;
    std::this_thread::sleep_for(std::chrono::duration<double>(std::atof(argv[3])));
    if (!writeAll(out, kSecondGroup)) return 1;
    close(out);
    std::printf("saves 1 lost 0 panel 0 last %ld\n", number);
    return 0;
  }
  if (argc < 6) return 2;
  const bool byRename = mode == "rename";
  const auto period = std::chrono::duration<double>(1 / std::atof(argv[3]));
  const auto end = Clock::now() + std::chrono::duration<double>(std::atof(argv[4]));
  long number = std::atol(argv[5]) - 1, written = -1, saves = 0, lost = 0, panel = 0;
  const auto step = std::chrono::duration_cast<Clock::duration>(period);
  for (auto next = Clock::now(); Clock::now() < end;) {
    long seen = 0, count = 0;
    readBack(file, seen, count);
    if (written >= 0 && seen < number) ++lost;
    if (written >= 0 && seen == number && count != written) ++panel;
    written = count > 0 ? count : 1;
    if (!save(file, byRename, textOf(++number, written))) return 1;
    ++saves;
    next += step;
    std::this_thread::sleep_until(next);
  }
  std::printf("saves %ld lost %ld panel %ld last %ld\n", saves, lost, panel, number);
  return 0;
}
