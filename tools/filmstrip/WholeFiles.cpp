#include "tools/filmstrip/WholeFiles.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>

namespace {

constexpr char kPartMark[] = ".part-";

std::string temporaryName(const std::string& path) {
  return path + kPartMark + std::to_string(::getpid());
}

void removeAll(const std::vector<std::string>& paths) {
  std::error_code ignored;
  for (const std::string& path : paths) std::filesystem::remove(path, ignored);
}

// The temporary names of the set being written, one after the other with their ends, where a
// signal's handler reads them with no lock and no allocation. Held for the whole run and never
// freed: a handler on another thread (the GL's) may read it while the writes go on. A set whose
// names do not all fit keeps what fits, and the next run writing there removes the rest.
constexpr size_t kNameBytes = size_t{1} << 20;
char gNames[kNameBytes];
std::atomic<size_t> gNamesUsed{0};  // 0: no set is being written

// Removes the parts and stops as the signal would have stopped the program, with its status.
extern "C" void removePartsAndStop(int signal) {
  const size_t used = gNamesUsed.load();
  for (size_t at = 0; at < used; at += std::strlen(gNames + at) + 1) ::unlink(gNames + at);
  ::signal(signal, SIG_DFL);
  ::raise(signal);
}

// The handler of SIGINT and SIGTERM while the set's parts are on disk, and the ones before
// put back after. A signal the program was started ignoring stays ignored.
class StopRemovesParts {
 public:
  explicit StopRemovesParts(const std::vector<std::string>& parts) {
    size_t used = 0;
    for (const std::string& part : parts) {
      if (used + part.size() + 1 > kNameBytes) break;
      std::memcpy(gNames + used, part.c_str(), part.size() + 1);
      used += part.size() + 1;
    }
    gNamesUsed.store(used);
    struct sigaction stop {};
    stop.sa_handler = removePartsAndStop;
    sigemptyset(&stop.sa_mask);
    for (size_t k = 0; k < 2; ++k) {
      sigaction(kSignals[k], nullptr, &before_[k]);
      if (before_[k].sa_handler != SIG_IGN) sigaction(kSignals[k], &stop, nullptr);
    }
  }
  ~StopRemovesParts() {
    for (size_t k = 0; k < 2; ++k) sigaction(kSignals[k], &before_[k], nullptr);
    gNamesUsed.store(0);
  }
  StopRemovesParts(const StopRemovesParts&) = delete;
  StopRemovesParts& operator=(const StopRemovesParts&) = delete;

 private:
  static constexpr int kSignals[2] = {SIGINT, SIGTERM};
  struct sigaction before_[2]{};
};

// Whether name is a part of a file of one of these kinds (extensions) left by a process that
// is gone: another that no longer runs, or this very one (whose number was then another's).
bool leftByStoppedRun(const std::string& name, const std::set<std::string>& kinds) {
  const size_t mark = name.rfind(kPartMark);
  if (mark == std::string::npos) return false;
  const std::string digits = name.substr(mark + std::strlen(kPartMark));
  if (digits.empty() || digits.size() > 9 ||
      digits.find_first_not_of("0123456789") != std::string::npos) {
    return false;
  }
  if (kinds.count(std::filesystem::path(name.substr(0, mark)).extension().string()) == 0) {
    return false;
  }
  const auto pid = static_cast<pid_t>(std::stol(digits));
  if (pid <= 0) return false;
  return pid == ::getpid() || (::kill(pid, 0) != 0 && errno == ESRCH);
}

// Parts left in the set's folders by runs that were stopped before they could remove them
// (SIGKILL, a power cut), of the kinds of file the set writes, named on stderr as they go.
void removeLeftParts(const std::vector<PendingFile>& files) {
  std::set<std::filesystem::path> folders;
  std::set<std::string> kinds;
  for (const PendingFile& file : files) {
    const std::filesystem::path path(file.Path);
    folders.insert(path.has_parent_path() ? path.parent_path() : ".");
    kinds.insert(path.extension().string());
  }
  for (const std::filesystem::path& folder : folders) {
    std::error_code problem;
    std::vector<std::filesystem::path> left;
    for (std::filesystem::directory_iterator entry(folder, problem), end; !problem && entry != end;
         entry.increment(problem)) {
      if (leftByStoppedRun(entry->path().filename().string(), kinds)) left.push_back(entry->path());
    }
    for (const std::filesystem::path& part : left) {
      std::error_code ignored;
      if (std::filesystem::remove(part, ignored)) {
        std::fprintf(stderr, "filmstrip: removed %s, left by a run that was stopped\n",
                     part.string().c_str());
      }
    }
  }
}

}  // namespace

bool WriteWholeFiles(const std::vector<PendingFile>& files, std::string& error) {
  removeLeftParts(files);
  std::vector<std::string> parts;
  for (const PendingFile& file : files) parts.push_back(temporaryName(file.Path));
  const StopRemovesParts stop(parts);
  std::vector<std::string> written;
  for (size_t i = 0; i < files.size(); ++i) {
    const std::string& part = parts[i];
    written.push_back(part);
    if (!files[i].Write(part, error)) {
      for (size_t at; (at = error.find(part)) != std::string::npos;)
        error.replace(at, part.size(), files[i].Path);
      removeAll(written);
      return false;
    }
  }
  for (size_t i = 0; i < files.size(); ++i) {
    std::error_code problem;
    std::filesystem::rename(written[i], files[i].Path, problem);
    if (problem) {
      error = files[i].Path + ": cannot write it (" + problem.message() + ")";
      removeAll({written.begin() + static_cast<long>(i), written.end()});
      return false;
    }
  }
  return true;
}

bool WriteText(const std::string& path, const std::string& text, std::string& error) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  bool ok = file != nullptr;
  if (ok) ok = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  if (file && std::fclose(file) != 0) ok = false;
  if (!ok) error = path + ": cannot write it";
  return ok;
}
