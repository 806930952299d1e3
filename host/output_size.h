#pragma once
// Checks shared by the host adapters before they index an input or make an
// output: a body's mistake becomes a C++ exception (reported as
// "<module>:internal"), never a write past the host's slot array.

#include <cstddef>
#include <cstdint>
#include <new>
#include <stdexcept>

namespace hullkit::host {

// Input `position` must be 1 to input_count.
inline void check_input_position(int position, int input_count) {
  if (position < 1 || position > input_count) {
    throw std::logic_error("the module read an input the caller did not give");
  }
}

// Output `slot` must be 1, or at most the number of outputs asked for.
inline void check_output_slot(int slot, int output_count) {
  if (slot < 1 || (slot > 1 && slot > output_count)) {
    throw std::logic_error("the module made an output the caller did not ask for");
  }
}

// rows x columns doubles must have a byte count that fits a signed 64-bit
// size (which every host's index type can hold); otherwise no such array can
// exist and the call is out of memory.
inline void check_output_size(std::size_t rows, std::size_t columns) {
  constexpr std::size_t limit = static_cast<std::size_t>(INT64_MAX) / sizeof(double);
  if (columns != 0 && rows > limit / columns) throw std::bad_alloc();
}

}  // namespace hullkit::host
