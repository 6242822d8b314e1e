// A text file read and saved whole, as the inspector does with an effect file: read only when
// it is a plain file of at most the reader's bound and nothing moved it while it was read;
// saved through a temporary file beside it, swapped in only while the file is still the text
// the change was made to, so that a save made elsewhere meanwhile is never written over and a
// reader sees the old text or the new, never half of one.
#pragma once

#include <sys/stat.h>

#include <functional>
#include <string>

// What tells one version of a file from the next without reading it.
struct FileStamp {
  bool Exists = false;
  dev_t Device = 0;
  ino_t Inode = 0;
  off_t Size = 0;
  timespec Modified{};
  bool operator==(const FileStamp& o) const {
    return Exists == o.Exists && Device == o.Device && Inode == o.Inode && Size == o.Size &&
           Modified.tv_sec == o.Modified.tv_sec && Modified.tv_nsec == o.Modified.tv_nsec;
  }
};

FileStamp StampOf(const std::string& path);

enum class SteadyRead {
  Read,    // text and stamp are the file's, the same from the first byte to the last
  Moving,  // it changed while read, or another program holds it open for writing: try later
  Failed,  // problem says why (for a file that is not there: "no file")
};
// A file that cannot be read, is not a plain file or is larger than limit bytes fails; text
// and stamp are left as they were unless it is Read.
SteadyRead ReadSteadyFile(const std::string& path, size_t limit, std::string& text,
                          FileStamp& stamp, std::string& problem);

// Whether another program holds the file open for writing, as a writer does between the halves
// of an in-place save. False where the system cannot tell (a file owned by another user).
bool HeldForWriting(const std::string& path);

// Why the file may not be saved over, in a few words, or "" when it may: it has no write
// permission at all (even for root), this user may not write it or its folder, or it belongs
// to another user whom a save by rename would dispossess.
std::string WhyNotWritable(const std::string& path);

enum class SaveResult {
  Saved,    // stamp is the saved file's
  Moved,    // the file on disk is no longer expected (or is being written): nothing was saved
  Refused,  // problem says why; the file is as it was and nothing is left beside it
};

// Saves text over the file at path only if the file holds exactly expected: checked when it is
// read, again just before the swap, and on the file the swap displaced, which is put back when
// it is not the one checked. A symbolic link stays a link (its target is saved); the file keeps
// its permissions and, where this user may give it, its owner. step, when set, is called at each
// SaveStep: a test's foothold for a save from elsewhere at the worst moment.
enum class SaveStep { Written, Checked };  // the temporary file written; the last check passed
SaveResult SaveOver(const std::string& path, const std::string& expected, const std::string& text,
                    FileStamp& stamp, std::string& problem,
                    const std::function<void(SaveStep)>& step = nullptr);
