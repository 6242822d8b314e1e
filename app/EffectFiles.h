// The effect files of the keys F5 to F12: Modeles/Effets/F5.toml binds F5, and so on up to
// F12.toml. Each file is read at start-up and again whenever the folder watcher says it
// changed; a file that is a symbolic link is read again when its target changes too. A wrong
// file is reported on one line and leaves its key with the last version that was right; a
// file that was never right binds nothing. Only a file that is gone (removed, renamed away)
// lets its key go: one that cannot be read keeps the last good version, with a line saying why.
// The picture files an effect names are watched too: saving one with other bytes reads again
// every file that names it. The pictures of all bound files, and those that live particles
// still show, keep within kPictureBudgetBytes. With textures made ahead, a file read after a
// change has its pictures read on a thread of their own and their textures made a slice a
// frame, and binds once all are made: its key plays the version before meanwhile.
// A file being written (held open for writing, or changing while read) is never bound half
// written: it is read again once quiet.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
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
  // With Ahead, the textures of a file's pictures are made before it binds, at most Ahead's
  // work a frame (the GL context must be current at Refresh, and at construction, where the
  // files there at start are read and made whole), and the pictures of a file read after a
  // change are read on a thread of their own. Without, they are read in line and their
  // textures made at the first drawing that needs them.
  EffectFiles(std::string folder, FolderWatcher& watcher, Report problem, Report note,
              const Clock* clock = nullptr, std::optional<TextureWork> ahead = std::nullopt);
  ~EffectFiles();  // never waits for a read under way: its thread ends by itself
  EffectFiles(const EffectFiles&) = delete;
  EffectFiles& operator=(const EffectFiles&) = delete;

  // The program's work a frame on the textures of a file being bound: a 4096 x 4096 picture
  // goes to the GL in eight frames, a grid of 64 x 64 frames in sixteen.
  static constexpr TextureWork kTextureWorkPerFrame{int64_t{8} << 20, 256};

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

  const PictureCache& Pictures() const { return *pictures_; }
  // What the pictures of every bound file take together, as the budget counts them.
  uint64_t PictureBytes() const;
  // What the pictures that no bound file names but something else holds (live particles of an
  // earlier version) take now.
  uint64_t HeldPictureBytes() const;

  // The key whose file's pictures are being read or their textures made, or 0.
  int32_t KeyBeingBound() const { return pending_ ? pending_->Key : 0; }
  // What the last Refresh spent making textures ahead: bytes given to the GL, textures made.
  const TextureWork& LastTextureWork() const { return spent_; }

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
    // Refused with pictures held outside the bound files taking this much: read again once
    // they take less. 0 when not waiting for them.
    uint64_t WaitsForHeld = 0;
  };
  enum class Reading { AtStart, AfterChange, Again };
  struct PictureRead {
    bool Read = false;
    EffectDescription Effect;
    EffectFileError Error;
  };
  struct TextureUse {
    std::shared_ptr<CachedPicture> Picture;
    int32_t Columns = 0;  // 0: the whole picture
    int32_t Rows = 0;
  };
  // A version of a key's file whose pictures are read, or whose textures are made, before it
  // binds. One at a time, so that each is held to the budget beside all that are bound.
  struct Pending {
    int32_t Key = 0;
    Reading How = Reading::AfterChange;
    std::vector<std::string> Paths;  // the pictures it names
    PictureTally Beside;             // the budget's count of the others when it started
    // Every picture alive when it started: none of them goes while the read runs, so no picture
    // read meanwhile takes an address the count knows, and none is let go on its thread.
    std::vector<std::shared_ptr<CachedPicture>> Kept;
    std::future<PictureRead> Read;
    std::optional<PictureRead> Done;  // once read
    std::vector<TextureUse> Uses;     // the textures still to make, once read
    bool Again = false;               // the file changed meanwhile: read it again after this
  };
  static constexpr size_t kKeys = kLastKey - kFirstKey + 1;

  void load(int32_t key, Reading reading);
  // The end of a read: binds the version, or tells what is wrong and keeps the one before.
  void finish(int32_t key, Reading reading, PictureRead read, std::vector<std::string> pictures,
              uint64_t held);
  void advancePending();  // once a frame: polls the read, makes a slice of textures, binds
  void startQueued();
  void retryHeld();
  // Every binding's but the key's, and what is held outside the bindings.
  PictureTally budgetBeside(int32_t key) const;
  static std::vector<TextureUse> usesOf(const EffectDescription& effect);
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
  std::optional<TextureWork> ahead_;
  TextureWork spent_{0, 0};
  TextureWork left_{0, 0};  // what this frame's Refresh may still spend on textures
  // The bindings hold what it read; a read under way holds it too, so that the program may end
  // without waiting for that read.
  std::shared_ptr<PictureCache> pictures_ = std::make_shared<PictureCache>();
  std::vector<std::string> watching_;  // the picture paths given to the watcher, sorted
  std::array<std::optional<Reading>, kKeys> queued_;  // reads waiting for the pending one
  std::unique_ptr<Pending> pending_;
};
