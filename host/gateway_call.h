#pragma once
// GatewayCall: checked access to the inputs and outputs of one module call.
//
// Every read of a module's inputs goes through a GatewayCall, which refuses
// an argument before any of its data is touched: a function handle, a cell,
// a sparse or complex array, or a too-short array is never read. A refusal
// throws HostError with the identifier "<module>:<reason>" and a message
// naming the argument by position (counted from 1, as the user writes the
// call) and role, and saying what was expected and what was given. The host
// behind it is a HostCall (host/host_call.h), whichever the build.

#include <cstddef>
#include <string>
#include <vector>

#include "host/host_call.h"
#include "host/host_error.h"

namespace hullkit::host {

class GatewayCall {
 public:
  GatewayCall(const char* module, HostCall& host) : module_(module), host_(host) {}

  const char* module() const { return module_; }
  int input_count() const { return host_.input_count(); }
  int output_count() const { return host_.output_count(); }

  // Refuses a call with fewer than `minimum` inputs; extra inputs are ignored.
  void require_inputs(int minimum, const char* syntax) const;
  // Refuses a call that asks for more than `maximum` outputs.
  void allow_outputs(int maximum) const;

  // The data of input `position` (1-based), which must be a real, full,
  // double array with at least `minimum_elements` elements.
  const double* doubles(int position, const char* role, std::size_t minimum_elements) const;
  // As doubles(), and the array must have exactly `rows` rows, one
  // `column` (a point, a Capsule, ...) per column; `why` ends the message
  // (for instance how the row count was fixed).
  const double* matrix_with_rows(int position, const char* role, std::size_t rows,
                                 const char* why, const char* column = "point") const;
  // The first element of input `position`, which must be a non-empty, real,
  // full, numeric or logical array.
  double scalar(int position, const char* role) const;

  // The elements of input `position`, which must be a real, full numeric
  // or logical array, in its own class (InputInfo::element).
  const void* elements(int position, const char* role) const;
  // The text of input `position`, which must be a char array.
  std::string text(int position, const char* role) const;
  // Its full list of dimensions.
  std::vector<std::size_t> dimensions(int position) const { return host_.dimensions(position); }

  // Row and column counts of input `position` (columns: the product of all
  // dimensions after the first). Reading them touches no data.
  std::size_t rows(int position) const { return host_.info(position).rows; }
  std::size_t columns(int position) const { return host_.info(position).columns; }
  // Class, flags and shape of input `position`, for checks of a module's own.
  InputInfo info(int position) const { return host_.info(position); }
  // "a 2x3 double array", "a 1x1 complex double array", "a 0x0 cell array".
  std::string describe(int position) const;

  // A new uninitialised real double output (see host/host_call.h).
  double* make_output(int slot, std::size_t rows, std::size_t columns) const {
    return host_.make_output(slot, rows, columns);
  }
  // A new uninitialised real double sparse output (see host/host_call.h).
  SparseOutput make_sparse_output(int slot, std::size_t rows, std::size_t columns,
                                  std::size_t nonzeros) const {
    return host_.make_sparse_output(slot, rows, columns, nonzeros);
  }
  // A new uninitialised real array of class double, single, uint32 or
  // uint64 (see host/host_call.h).
  void* make_array(int slot, ElementClass element,
                   const std::vector<std::size_t>& dimensions) const {
    return host_.make_array(slot, element, dimensions);
  }
  // The threads that will first write the outputs made after this (see
  // host/host_call.h).
  void plan_output_writers(int threads) const { host_.plan_output_writers(threads); }
  // A new uninitialised real double column of `rows` elements as output `slot`.
  double* make_column(int slot, std::size_t rows) const { return make_output(slot, rows, 1); }

  // Ctrl-C: see host/host_call.h. Calling thread only.
  bool interrupt_pending() const { return host_.interrupt_pending(); }
  void stop_if_interrupted() const {
    if (host_.interrupt_pending()) throw Interrupted{};
  }

  // Throws HostError("<module>:<reason>", text). The user sees the module
  // name before the text.
  [[noreturn]] void refuse(const char* reason, const std::string& text) const;

  // "argument 3 (centre c2)".
  std::string name(int position, const char* role) const;

 private:
  // Refuses input `position` unless it is a real, full double array.
  InputInfo real_double(int position, const char* role) const;

  const char* module_;
  HostCall& host_;
};

}  // namespace hullkit::host
