// TListe: an ordered list of borrowed pointers indexed from 0. Delete closes the gap and
// never releases what the pointer points to; releasing is the owner's business.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

template <typename T>
class TListe {
 public:
  T* Item(int32_t Index) const { return items_.at(static_cast<size_t>(Index)); }
  void Add(T* Pointer) { items_.push_back(Pointer); }
  void Set(int32_t Index, T* Pointer) { items_.at(static_cast<size_t>(Index)) = Pointer; }
  void Delete(int32_t Index) { items_.erase(items_.begin() + Index); }
  // Every item Gone says so of, in one pass that keeps the others in their order: however many
  // go at once, each costs the same.
  template <typename Predicate>
  void DeleteIf(Predicate Gone) {
    std::erase_if(items_, Gone);
  }
  int32_t Count() const { return static_cast<int32_t>(items_.size()); }

 private:
  std::vector<T*> items_;
};

template <typename T>
std::unique_ptr<TListe<T>> GetRanvel() {
  return std::make_unique<TListe<T>>();
}
