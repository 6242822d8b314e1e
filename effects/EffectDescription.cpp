// The public face of the effect file's reader: a file's text read whole, the TOML library's
// faults put into words, and the description's own questions. The reading itself is by section
// of docs/effect-files.md, in effects/Read*.cpp (effects/Reading.h says which holds what).
#include "effects/EffectDescription.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <toml++/toml.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <utility>

#include "effects/KeyDepthScan.h"
#include "effects/MessageText.h"
#include "effects/ReadSections.h"

namespace {

constexpr size_t kLongestLibraryReason = 200;  // characters of the TOML library's message

// The byte at a line and column as the library counts them; -1 past the end.
int characterAt(std::string_view text, uint32_t line, uint32_t column) {
  size_t at = 0;
  for (uint32_t n = 1; n < line; ++n) {
    at = text.find('\n', at);
    if (at == std::string_view::npos) return 0;
    ++at;
  }
  for (uint32_t n = 1; n < column && at < text.size(); ++n) {
    ++at;
    while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;
  }
  return at < text.size() ? static_cast<unsigned char>(text[at]) : -1;
}

// The library's own words, except where they describe the rule and not what the user did,
// kept to one line of printable characters whatever they quote from the file.
std::string libraryReason(const toml::parse_error& problem, std::string_view text) {
  const std::string_view said = problem.description();
  if (said.find("string") != std::string_view::npos &&
      (said.find("control characters other than TAB") != std::string_view::npos ||
       said.find("end-of-file") != std::string_view::npos)) {
    const int c = characterAt(text, problem.source().begin.line, problem.source().begin.column);
    if (c == '\n' || c == '\r') return "the string is not closed on this line";
    if (c < 0) return "the string is not closed before the end of the file";
    return "a string holds the control character " +
           QuoteForMessage(std::string(1, static_cast<char>(c))) +
           ": write it as an escape such as \\t";
  }
  return EscapeForMessage(said, kLongestLibraryReason);
}

}  // namespace

bool EffectGroup::ChangesOverLife() const {
  const auto changes = [](const EffectValue& v) { return v.Draw >= 0 || v.Fixed != 0; };
  return Curves || changes(Roll) || changes(RollRate) || changes(Drag) ||
         Blend != ParticleBlend::Add;
}

bool EffectDescription::MakesChildren() const {
  return std::any_of(Groups.begin(), Groups.end(),
                     [](const EffectGroup& g) { return g.Events.Any(); });
}

bool EffectDescription::Emits() const {
  return Looping ||
         std::any_of(Groups.begin(), Groups.end(), [](const EffectGroup& g) { return g.Emit.On; });
}

int32_t EffectDescription::ParticleCount() const {
  int32_t count = 0;
  for (const EffectGroup& group : Groups) count += group.Count;
  return count;
}

std::string EffectFileError::Describe() const {
  if (Line == 0) return File + ": " + Reason;
  return File + ":" + std::to_string(Line) + ":" + std::to_string(Column) + ": " + Reason;
}

bool ReadEffectDescription(std::string_view text, const std::string& file,
                           EffectDescription& description, EffectFileError& error) {
  error = EffectFileError{file, 0, 0, {}};
  if (KeyDepthFault fault; !CheckKeyDepth(text, fault)) {
    error.Line = fault.Line;
    error.Column = fault.Column;
    error.Reason = std::move(fault.Reason);
    return false;
  }
  try {
    const toml::table root = toml::parse(text, std::string_view(file));
    description = effect_reading::ReadDescription(text, file, root);
    return true;
  } catch (const toml::parse_error& problem) {
    error.Line = problem.source().begin.line;
    error.Column = problem.source().begin.column;
    error.Reason = libraryReason(problem, text);
  } catch (const effect_reading::Problem& problem) {
    error.Line = problem.At.line;
    error.Column = problem.At.column;
    error.Reason = problem.Reason;
  }
  return false;
}

// Opened without waiting, so that a pipe named like an effect file is refused at once instead
// of blocking the program until something writes to it.
bool LoadEffectFile(const std::string& path, EffectDescription& description,
                    EffectFileError& error) {
  error = EffectFileError{path, 0, 0, {}};
  const int file = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (file < 0) {
    error.Reason = std::string("cannot read it (") + std::strerror(errno) + ")";
    return false;
  }
  struct stat facts {};
  std::string text;
  if (fstat(file, &facts) != 0 || !S_ISREG(facts.st_mode)) {
    error.Reason = "not a file";
  } else {
    text.resize(kLargestEffectFile + 1);
    size_t got = 0;
    while (got < text.size()) {
      const ssize_t n = read(file, text.data() + got, text.size() - got);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) error.Reason = std::string("cannot read it (") + std::strerror(errno) + ")";
      if (n <= 0) break;
      got += static_cast<size_t>(n);
    }
    text.resize(got);
    if (error.Reason.empty() && got > kLargestEffectFile) {
      error.Reason = "larger than " + std::to_string(kLargestEffectFile >> 20) + " MiB";
    }
  }
  close(file);
  if (!error.Reason.empty()) return false;
  return ReadEffectDescription(text, path, description, error);
}
