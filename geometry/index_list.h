#pragma once
// IndexList: the model vertex indices of the feature a projection hit (three
// for a triangle's face, two for an edge or a Capsule's side, one for a
// corner or a cap). The entries are labels supplied by the caller and copied
// through unchanged. No feature has more than three vertices, so the list
// lives in fixed storage and never allocates.

#include <cstddef>
#include <stdexcept>

namespace hullkit {

template <class Index>
class IndexList {
 public:
  static constexpr std::size_t kCapacity = 3;

  // Appends at the end; throws std::length_error past kCapacity entries.
  void push_back(Index value) {
    if (size_ == kCapacity) throw std::length_error("IndexList holds at most 3 indices");
    entries_[size_++] = value;
  }
  void clear() { size_ = 0; }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  Index operator[](std::size_t i) const { return entries_[i]; }
  const Index* begin() const { return entries_; }
  const Index* end() const { return entries_ + size_; }

 private:
  Index entries_[kCapacity] = {};
  std::size_t size_ = 0;
};

}  // namespace hullkit
