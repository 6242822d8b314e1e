// A place held in a count of live particles for as long as the particle that holds it lives:
// the emitters count their particles this way, and wait while the count is full.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>

class LiveTally {
 public:
  LiveTally() = default;
  explicit LiveTally(std::shared_ptr<int32_t> Count) : count_(std::move(Count)) {
    if (count_) ++*count_;
  }
  ~LiveTally() {
    if (count_) --*count_;
  }
  LiveTally(const LiveTally&) = delete;
  LiveTally& operator=(const LiveTally&) = delete;
  LiveTally(LiveTally&& other) noexcept : count_(std::move(other.count_)) {}
  LiveTally& operator=(LiveTally&& other) noexcept {
    if (this != &other) {
      if (count_) --*count_;
      count_ = std::move(other.count_);
    }
    return *this;
  }

 private:
  std::shared_ptr<int32_t> count_;  // shared with the counter's owner; null: counted nowhere
};
