// Storage for the index's large arrays: vectors whose new elements are left
// uninitialised.
//
// A std::vector zero-fills what resize adds, on the calling thread. For the
// index's arrays, of many megabytes, that first touch is most of the cost of
// building them (the system maps each new page in on its first write), and it
// would happen on one thread although the arrays are then filled by several.
// With this allocator resize only reserves the elements, and the pages are
// first touched by the threads that fill them. Every element must be written
// before it is read.
#pragma once

#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace kelvane {

template <typename T>
struct UninitialisedAllocator : std::allocator<T> {
  template <typename U>
  struct rebind {
    using other = UninitialisedAllocator<U>;
  };
  UninitialisedAllocator() = default;
  template <typename U>
  UninitialisedAllocator(const UninitialisedAllocator<U>&) noexcept {}

  // Value-initialisation (what resize asks for) becomes default-
  // initialisation: nothing is written for plain records and numbers.
  template <typename U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <typename U, typename... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};

template <typename T>
using UninitialisedVector = std::vector<T, UninitialisedAllocator<T>>;

}  // namespace kelvane
