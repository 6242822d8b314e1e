// The replay the panel asks for after a change, held while the change's key is being bound.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>

// A replay the panel asks for after a change: the key's effect again, from this seed.
struct InspectorReplay {
  int32_t Key = 0;
  uint32_t Seed = 0;
};

// A change that names a picture not read yet (one the user has just picked) binds only once that
// picture is read and its textures made, frames later; meanwhile its key plays the version
// before. Its replay waits for the binding, so that it shows what the change did: it plays in the
// frame the key is no longer being bound, the new version when it bound, the one before when the
// new one was refused (its line says why). A later replay asked meanwhile takes its place.
class ReplayAfterBinding {
 public:
  // The replay to play now, given the one the panel asks for in this frame (if any) and the key
  // whose file is being bound (0 for none).
  std::optional<InspectorReplay> Next(std::optional<InspectorReplay> Asked, int32_t KeyBeingBound) {
    if (Asked) waiting_ = Asked;
    if (!waiting_ || waiting_->Key == KeyBeingBound) return std::nullopt;
    return std::exchange(waiting_, std::nullopt);
  }
  bool Waiting() const { return waiting_.has_value(); }

 private:
  std::optional<InspectorReplay> waiting_;
};
