// The effect files of the keys F5 to F12: Modeles/Effets/F5.toml binds F5, and so on up to
// F12.toml. Each file is read at start-up and again whenever the folder watcher says it
// changed; a file that is a symbolic link is read again when its target changes too. A wrong
// file is reported on one line and leaves its key with the last version that was right; a
// file that was never right binds nothing. Only a file that is gone (removed, renamed away)
// lets its key go: one that cannot be read keeps the last good version, with a line saying why.
// The picture files an effect names are watched too: saving one with other bytes reads again
// every file that names it. The pictures of all bound files keep within kPictureBudgetBytes.
// A file being written (held open for writing, or changing while read) is never bound half
// written: it is read again once quiet.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/WholeFile.h"
#include "effects/EffectDescription.h"
#include "effects/PictureBudget.h"
#include "effects/PictureCache.h"
#include "platform/FolderWatcher.h"
#include "services/Clock.h"

class EffectFiles {
 public:
  static constexpr int32_t kFirstKey = 5;  // F5
  static constexpr int32_t kLastKey = 12;  // F12
  using Report = std::function<void(const std::string& line)>;

  // Reads the files there now. problem gets one line per wrong file ("file:line:column:
  // reason"); note gets one line per key bound, rebound or let go. The watcher, and the clock
  // when there is one, must outlive this object. With a clock, a file that reads wrong after
  // a change is read again kSettleSeconds later and reported only if it is still wrong then:
  // a file being written is read half written in between. Without one, at once.
  EffectFiles(std::string folder, FolderWatcher& watcher, Report problem, Report note,
              const Clock* clock = nullptr);

  static constexpr double kSettleSeconds = 0.2;
  // With a clock, a file another program holds open for writing is read once it is let go (a
  // writer between the halves of an in-place save), or once it has kept one stamp this long.
  static constexpr double kHeldSeconds = 5;

  // Reads again the files the watcher reports; once per frame.
  void Refresh();

  // The effect the key plays now, or null. The pointer holds until the next Refresh.
  const EffectDescription* Effect(int32_t key) const;

  // What is wrong now, one line per wrong file in key order; empty when every file reads.
  std::vector<std::string> Problems() const;
  const std::string& Problem(int32_t key) const;  // "" when the key's file reads or is absent

  std::string FileOf(int32_t key) const;    // "Modeles/Effets/F5.toml"
  static std::string KeyName(int32_t key);  // "F5"

  const PictureCache& Pictures() const { return pictures_; }
  // What the pictures of every bound file take together, as the budget counts them.
  uint64_t PictureBytes() const;

 private:
  struct Binding {
    std::optional<EffectDescription> Effect;  // the last version that was right
    std::string Problem;                      // what is wrong with the file now
    // The picture files watched for it: the last good version's and those of the latest read,
    // so that a missing picture that comes back is seen.
    std::vector<std::string> Pictures;
    double ReadAgainAt = -1;  // clock time; -1 when no wrong read waits
    FileStamp Held;           // the stamp of the file while another program holds it open
    double HeldSince = -1;    // when that stamp was first seen held; -1 when not held
  };
  enum class Reading { AtStart, AfterChange, Again };
  static constexpr size_t kKeys = kLastKey - kFirstKey + 1;

  void load(int32_t key, Reading reading);
  bool unsettled(Binding& binding, const std::string& path);
  void watchLink(int32_t key, bool linked);
  void watchPictures();
  PictureTally boundPictures(
      int32_t except) const;  // every binding's but the key's  // the watcher watches exactly the
                              // pictures of the bindings

  std::string folder_;
  FolderWatcher& watcher_;
  Report problem_;
  Report note_;
  const Clock* clock_;
  std::array<Binding, kKeys> bindings_;
  PictureCache pictures_;              // the bindings hold what it read
  std::vector<std::string> watching_;  // the picture paths given to the watcher, sorted
};
