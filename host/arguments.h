#pragma once
// Checked access to the inputs of one gateway call.
//
// Every read of a module's inputs goes through a GatewayCall, which refuses
// an argument before any of its data is touched: a function handle, a cell,
// a sparse or complex array, or a too-short array is never read. A refusal
// throws HostError with the identifier "<module>:<reason>" and a message
// naming the argument by position (counted from 1, as the user writes the
// call) and role, and saying what was expected and what was given.

#include <cstddef>
#include <string>

#include "host/host_error.h"
#include "mex.h"

namespace hullkit::host {

class GatewayCall {
 public:
  GatewayCall(const char* module, int output_count, int input_count,
              const mxArray* const* inputs)
      : module_(module), output_count_(output_count), input_count_(input_count),
        inputs_(inputs) {}

  const char* module() const { return module_; }
  int output_count() const { return output_count_; }

  // Refuses a call with fewer than `minimum` inputs; extra inputs are ignored.
  void require_inputs(int minimum, const char* syntax) const;
  // Refuses a call that asks for more than `maximum` outputs.
  void allow_outputs(int maximum) const;

  // The data of input `position` (1-based), which must be a real, full,
  // double array with at least `minimum_elements` elements.
  const double* doubles(int position, const char* role, std::size_t minimum_elements) const;
  // As doubles(), and the array must have exactly `rows` rows; `why` ends
  // the message (for instance how the row count was fixed).
  const double* matrix_with_rows(int position, const char* role, std::size_t rows,
                                 const char* why) const;
  // The first element of input `position`, which must be a non-empty, real,
  // full, numeric or logical array.
  double scalar(int position, const char* role) const;

  // Row and column counts of input `position` (checked by one of the above).
  std::size_t rows(int position) const;
  std::size_t columns(int position) const;

  // Throws HostError("<module>:<reason>", text). The host itself shows the
  // module name before the text.
  [[noreturn]] void refuse(const char* reason, const std::string& text) const;

  // "argument 3 (centre c2)".
  std::string name(int position, const char* role) const;

 private:
  const mxArray* input(int position) const { return inputs_[position - 1]; }

  const char* module_;
  int output_count_;
  int input_count_;
  const mxArray* const* inputs_;
};

// "a 2x3 double array", "a 1x1 complex double array", "a 0x0 cell array".
std::string describe_array(const mxArray* array);

}  // namespace hullkit::host
