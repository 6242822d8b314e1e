#include "app/WholeFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace {

namespace fs = std::filesystem;

std::string because(const char* what, int error) {
  return std::string(what) + " (" + std::strerror(error) + ")";
}

FileStamp stampFrom(const struct stat& facts) {
  return {true, facts.st_dev, facts.st_ino, facts.st_size, facts.st_mtim};
}

FileStamp stampOf(int file) {
  struct stat facts {};
  if (fstat(file, &facts) != 0) return {};
  return stampFrom(facts);
}

class Descriptor {
 public:
  explicit Descriptor(int file) : file_(file) {}
  ~Descriptor() {
    if (file_ >= 0) close(file_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return file_; }

 private:
  int file_;
};

// A read lease is refused while any process holds the file open for writing: the one sign an
// in-place writer gives between its writes. While held, a writer opening the file waits until
// it is let go, and the lease shows that one came. Where leases are not to be had (another
// user's file, a file system without them) it tells nothing, and the checks of the bytes and
// the stamp stand alone.
class ReadLease {
 public:
  explicit ReadLease(int file) : file_(file) {
    ignoreBreakSignal();
    if (fcntl(file, F_SETLEASE, F_RDLCK) == 0) {
      held_ = true;
    } else {
      writerHolds_ = errno == EAGAIN;
    }
  }
  ~ReadLease() {
    if (held_) fcntl(file_, F_SETLEASE, F_UNLCK);
  }
  ReadLease(const ReadLease&) = delete;
  ReadLease& operator=(const ReadLease&) = delete;

  bool WriterHolds() const { return writerHolds_; }
  // A writer opened the file since the lease was taken; it is waiting for the lease to go.
  bool WriterCame() const { return held_ && fcntl(file_, F_GETLEASE) != F_RDLCK; }

 private:
  // A lease's break is told by SIGIO, which would end the process; the lease itself says it.
  static void ignoreBreakSignal() {
    static const bool ignored = [] {
      struct sigaction now {};
      if (sigaction(SIGIO, nullptr, &now) == 0 && now.sa_handler == SIG_DFL) {
        std::signal(SIGIO, SIG_IGN);
      }
      return true;
    }();
    (void)ignored;
  }

  int file_;
  bool held_ = false;
  bool writerHolds_ = false;
};

// At most limit + 1 bytes from the start, so that a file over the limit shows it.
bool readFrom(int file, size_t limit, std::string& bytes, std::string& problem) {
  bytes.resize(limit + 1);
  size_t got = 0;
  while (got < bytes.size()) {
    const ssize_t n = pread(file, bytes.data() + got, bytes.size() - got, static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      problem = because("cannot read it", errno);
      return false;
    }
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  bytes.resize(got);
  return true;
}

bool holds(int file, const std::string& expected) {
  std::string bytes, problem;
  return readFrom(file, expected.size(), bytes, problem) && bytes == expected;
}

// Opened without waiting, so that a pipe named like the file is refused at once.
int openToRead(const std::string& path) {
  return open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
}

// The new text in a temporary file beside the target, with the target's owner and mode (the
// owner first: changing it clears the set-id bits).
bool writeBeside(const fs::path& target, const std::string& text, const struct stat& facts,
                 std::string& temporary, FileStamp& written, std::string& problem) {
  temporary = (target.parent_path() /
               std::string(".").append(target.filename().string()).append(".inspector-XXXXXX"))
                  .string();
  const int file = mkstemp(temporary.data());
  if (file < 0) {
    problem = because("cannot write beside it", errno);
    return false;
  }
  size_t put = 0;
  int failure = 0;
  while (failure == 0 && put < text.size()) {
    const ssize_t n = write(file, text.data() + put, text.size() - put);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) failure = n < 0 ? errno : EIO;
    if (n > 0) put += static_cast<size_t>(n);
  }
  struct stat made {};
  if (failure == 0 && fstat(file, &made) != 0) failure = errno;
  if (failure == 0 && (made.st_uid != facts.st_uid || made.st_gid != facts.st_gid) &&
      fchown(file, facts.st_uid, facts.st_gid) != 0) {
    failure = errno;
  }
  if (failure == 0 && fchmod(file, facts.st_mode & 07777) != 0) failure = errno;
  if (failure == 0) written = stampOf(file);
  if (close(file) != 0 && failure == 0) failure = errno;
  if (failure == 0) return true;
  problem = because("cannot save it", failure);
  unlink(temporary.c_str());
  return false;
}

fs::path resolved(const std::string& path) {
  std::error_code error;
  fs::path target = fs::canonical(path, error);
  return error ? fs::path(path) : target;
}

}  // namespace

FileStamp StampOf(const std::string& path) {
  struct stat facts {};
  if (stat(path.c_str(), &facts) != 0) return {};
  return stampFrom(facts);
}

SteadyRead ReadSteadyFile(const std::string& path, size_t limit, std::string& text,
                          FileStamp& stamp, std::string& problem) {
  const Descriptor file(openToRead(path));
  if (file.get() < 0) {
    problem = errno == ENOENT ? "no file" : because("cannot read it", errno);
    return SteadyRead::Failed;
  }
  struct stat facts {};
  if (fstat(file.get(), &facts) != 0 || !S_ISREG(facts.st_mode)) {
    problem = "not a file";
    return SteadyRead::Failed;
  }
  const ReadLease lease(file.get());
  if (lease.WriterHolds()) return SteadyRead::Moving;
  std::string bytes;
  if (!readFrom(file.get(), limit, bytes, problem)) return SteadyRead::Failed;
  const FileStamp before = stampFrom(facts);
  if (lease.WriterCame() || !(stampOf(file.get()) == before) || !(StampOf(path) == before)) {
    return SteadyRead::Moving;
  }
  if (bytes.size() > limit) {
    problem = "larger than " + std::to_string(limit) + " bytes";
    return SteadyRead::Failed;
  }
  problem.clear();
  text = std::move(bytes);
  stamp = before;
  return SteadyRead::Read;
}

bool HeldForWriting(const std::string& path) {
  const Descriptor file(openToRead(path));
  struct stat facts {};
  if (file.get() < 0 || fstat(file.get(), &facts) != 0 || !S_ISREG(facts.st_mode)) return false;
  return ReadLease(file.get()).WriterHolds();
}

std::string WhyNotWritable(const std::string& path) {
  const fs::path target = resolved(path);
  struct stat facts {};
  if (stat(target.c_str(), &facts) != 0) return {};  // gone: the save finds it so
  char mode[8];
  std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(facts.st_mode & 07777));
  if ((facts.st_mode & 0222) == 0) return std::string("read-only (mode ") + mode + ")";
  if (access(target.c_str(), W_OK) != 0) {
    return because("not to be written by this user", errno) + ", mode " + mode + ", owner uid " +
           std::to_string(facts.st_uid);
  }
  const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
  if (access(folder.c_str(), W_OK | X_OK) != 0) {
    return because("its folder is not to be written by this user", errno);
  }
  if (geteuid() != 0 && facts.st_uid != geteuid()) {
    return "owned by uid " + std::to_string(facts.st_uid) + ", whom a save would dispossess";
  }
  return {};
}

SaveResult SaveOver(const std::string& path, const std::string& expected, const std::string& text,
                    FileStamp& stamp, std::string& problem,
                    const std::function<void(SaveStep)>& step) {
  const fs::path target = resolved(path);
  const std::string name = target.string();
  if (problem = WhyNotWritable(name); !problem.empty()) return SaveResult::Refused;
  const Descriptor file(openToRead(name));
  struct stat facts {};
  if (file.get() < 0 || fstat(file.get(), &facts) != 0 || !S_ISREG(facts.st_mode)) {
    problem = file.get() < 0 && errno == ENOENT ? "it is gone" : "not a file";
    return file.get() < 0 && errno == ENOENT ? SaveResult::Moved : SaveResult::Refused;
  }
  const ReadLease lease(file.get());
  const FileStamp checked = stampFrom(facts);
  // The entry at where is the inode first read, untouched, with the expected bytes.
  const auto unchanged = [&](const std::string& where) {
    return !lease.WriterHolds() && !lease.WriterCame() && StampOf(where) == checked &&
           stampOf(file.get()) == checked && holds(file.get(), expected);
  };
  if (!unchanged(name)) {
    problem = lease.WriterHolds() ? "another program is writing it" : "it changed on disk";
    return SaveResult::Moved;
  }
  std::string temporary;
  FileStamp written;
  if (!writeBeside(target, text, facts, temporary, written, problem)) return SaveResult::Refused;
  if (step) step(SaveStep::Written);
  problem = "it changed on disk";
  if (!unchanged(name)) {
    unlink(temporary.c_str());
    return SaveResult::Moved;
  }
  if (step) step(SaveStep::Checked);
  // Swapped rather than renamed over, so that what was displaced can be looked at, and put
  // back when another save slipped in between the check and the swap.
  if (renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, name.c_str(), RENAME_EXCHANGE) != 0) {
    const int failure = errno;
    if ((failure == EINVAL || failure == ENOSYS) &&
        std::rename(temporary.c_str(), name.c_str()) == 0) {
      stamp = written;  // no swap on this file system: the check just before is the last
      return SaveResult::Saved;
    }
    unlink(temporary.c_str());
    problem = because("cannot save it", failure);
    return SaveResult::Refused;
  }
  if (unchanged(temporary)) {
    unlink(temporary.c_str());
    stamp = written;
    return SaveResult::Saved;
  }
  if (renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, name.c_str(), RENAME_EXCHANGE) == 0 &&
      StampOf(temporary).Inode == written.Inode) {
    unlink(temporary.c_str());
  } else {
    problem += "; the panel's text is kept in " + temporary;
  }
  return SaveResult::Moved;
}
