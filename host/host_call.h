#pragma once
// The host interface every module body speaks to.
//
// A module is written once, as a body over this interface, and compiled once
// per host: into <name>.mex through host/mex_adapter.cpp (MATLAB, and
// Octave's MEX interface) and into <name>.oct through host/oct_adapter.cpp
// (Octave's native oct-file interface). The body never includes a host
// header; both builds give the same results and the same refusals.
//
// Writing a module body (modules/capsulegap.cpp is a short example):
//
//   #include "host/module_entry.h"
//
//   namespace {
//   void capsulegap_body(hullkit::host::GatewayCall& call) {
//     call.require_inputs(5, "distances = capsulegap(c1, c2, r1, r2, points)");
//     call.allow_outputs(1);
//     const double* c1 = call.doubles(1, "centre c1", 3);  // checks, then data
//     ...                                                    // every check first
//     double* out = call.make_output(1, n, 1);  // uninitialised: write all of it
//     kernel(..., out);
//   }
//   }  // namespace
//   HULLKIT_MODULE(capsulegap, capsulegap_body)
//
// The rules a body follows:
// - Every check comes before any read of data and before any allocation.
//   Inputs are numbered from 1, as the user writes them; GatewayCall
//   (host/gateway_call.h) has the checked reads (doubles, matrix_with_rows,
//   scalar) and info()/describe() for checks of a module's own.
// - A refusal is call.refuse("reason", "text"): the user sees the identifier
//   "<module>:reason" and the message "<module>: text" in both builds.
// - Outputs are numbered from 1. Output 1 always exists (also when the user
//   asks for none); output k > 1 only when k <= call.output_count().
//   make_output returns the array's elements uninitialised (no zero fill):
//   the body writes every one. An output belongs to the host once made; if
//   the body fails afterwards, the host releases it.
// - Any exception leaving the body reaches one exception barrier, after every
//   object of the body is destroyed: HostError becomes its own identifier and
//   text, std::bad_alloc "<module>:outOfMemory", anything else
//   "<module>:internal". Worker threads must catch, join and rethrow on the
//   calling thread (no exception may end a thread).
// - Only the calling thread may call this interface; worker threads touch
//   plain memory only (the input data and the outputs' elements).
// - A long body polls call.interrupt_pending() on the calling thread every
//   few milliseconds; when it is true, it stops its workers and throws
//   host::Interrupted (call.stop_if_interrupted() does both checks in one).
//   The barrier then ends the call the host's own way: in Octave's oct-file
//   build as Octave's interrupt (the session goes on, no output is kept).
//   The MEX interface has no documented way to see a pending interrupt, so
//   in the MEX build interrupt_pending() is always false.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace hullkit::host {

// The arrays of a sparse output in compressed columns, uninitialised: the
// body writes column_starts[0 … columns] (0, then the running count of
// nonzeros: column c holds the entries column_starts[c] …
// column_starts[c + 1] − 1) and, for each of the `nonzeros` entries, its
// value and 0-based row, rows strictly ascending within a column.
struct SparseOutput {
  double* values;
  std::int64_t* rows;
  std::int64_t* column_starts;
};

// The class of an array's elements.
enum class ElementClass {
  kOther, kDouble, kSingle, kInt8, kUInt8, kInt16, kUInt16, kInt32, kUInt32, kInt64, kUInt64,
  kLogical, kChar
};

// What a body may learn of an input before touching any of its data.
struct InputInfo {
  ElementClass element = ElementClass::kOther;
  bool numeric = false;      // a numeric class: double, single or an integer type
  bool logical = false;      // class logical
  bool double_class = false; // class double
  bool complex = false;
  bool sparse = false;
  std::size_t dimension_count = 0;  // 2 for a matrix, more for an N-D array
  std::size_t rows = 0;             // the first dimension
  std::size_t columns = 0;          // the product of the other dimensions
  std::size_t elements = 0;         // rows * columns
};

// One call of a module, as a host adapter presents it. Implemented once per
// host (host/mex_adapter.cpp, host/oct_adapter.cpp); bodies use it through
// GatewayCall.
class HostCall {
 public:
  virtual ~HostCall() = default;

  virtual int input_count() const = 0;
  // The number of outputs the caller asked for (0 when none).
  virtual int output_count() const = 0;

  // Input `position` (1 to input_count()).
  virtual InputInfo info(int position) const = 0;
  // Its class as the host names it ("double", "cell", "function_handle").
  virtual std::string class_name(int position) const = 0;
  // Its full list of dimensions.
  virtual std::vector<std::size_t> dimensions(int position) const = 0;
  // The elements of a real, full double input, column-major, valid until the
  // call returns. The caller has checked the class.
  virtual const double* real_doubles(int position) = 0;
  // The elements of a real, full numeric or logical input in its own type
  // (a logical element is one byte, 0 or 1), column-major, valid until the
  // call returns. The caller has checked the class.
  virtual const void* elements(int position) = 0;
  // The characters of a char input (checked by the caller), as one string.
  virtual std::string text(int position) = 0;
  // The first element as a double, of a non-empty, real, full numeric or
  // logical input (checked by the caller), converted as the host's own
  // scalar read does.
  virtual double first_element(int position) = 0;

  // A new real double rows x columns array as output `slot` (1-based; see
  // the rules above); returns its elements, uninitialised.
  virtual double* make_output(int slot, std::size_t rows, std::size_t columns) = 0;

  // A new real double sparse rows x columns array with exactly `nonzeros`
  // entries as output `slot` (as make_output).
  virtual SparseOutput make_sparse_output(int slot, std::size_t rows, std::size_t columns,
                                          std::size_t nonzeros) = 0;
  // A new real array of class double, single, uint32 or uint64 with these
  // dimensions as output `slot`; returns its elements, uninitialised.
  virtual void* make_array(int slot, ElementClass element,
                           const std::vector<std::size_t>& dimensions) = 0;

  // The threads that will make the first writes of the outputs made after
  // this (0, the default: no such plan). A host may then place an output of
  // at least one large page (2 MiB) for each of them so that its pages can
  // be large ones (host/fresh_pages.h). Changes no value.
  virtual void plan_output_writers(int threads) { (void)threads; }

  // True once the user has asked to interrupt the call (Ctrl-C). Calling
  // thread only.
  virtual bool interrupt_pending() = 0;
};

}  // namespace hullkit::host
