#include "host/oct_adapter.h"

#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>
#include <vector>

#include <octave/Array.h>
#include <octave/dNDArray.h>
#include <octave/dSparse.h>
#include <octave/error.h>
#include <octave/ov.h>
#include <octave/quit.h>

#include "host/output_size.h"

namespace hullkit::host {
namespace {

// The allocator Octave's double arrays release their elements with.
template <class T, class Alloc>
Alloc allocator_of(const Array<T, Alloc>*);
using DoubleAllocator = decltype(allocator_of(static_cast<const Array<double>*>(nullptr)));
using DoubleAllocatorTraits = std::allocator_traits<DoubleAllocator>;

// A new Octave array of rows x columns doubles over elements taken straight
// from Octave's own allocator: not value-initialised, so no page of it is
// touched before the kernel writes it. The array owns the elements.
NDArray uninitialised_array(std::size_t rows, std::size_t columns) {
  DoubleAllocator allocator;
  const std::size_t count = rows * columns;
  double* elements = DoubleAllocatorTraits::allocate(allocator, count);
  try {
    return NDArray(Array<double>(elements,
                                 dim_vector(static_cast<octave_idx_type>(rows),
                                            static_cast<octave_idx_type>(columns)),
                                 allocator));
  } catch (...) {
    DoubleAllocatorTraits::deallocate(allocator, elements, count);
    throw;
  }
}

class OctCall final : public HostCall {
 public:
  OctCall(const octave_value_list& args, int nargout)
      : args_(args),
        output_count_(nargout),
        outputs_(nargout > 1 ? nargout : 1),
        sparse_outputs_(outputs_.size()),
        sparse_(outputs_.size(), false) {
    held_.reserve(static_cast<std::size_t>(args.length()));
  }

  int input_count() const override { return static_cast<int>(args_.length()); }
  int output_count() const override { return output_count_; }

  // The same queries Octave's MEX interface answers mxIsNumeric, mxIsDouble,
  // mxGetM, ... with, so that both builds see an input alike.
  InputInfo info(int position) const override {
    const octave_value& value = input(position);
    InputInfo info;
    info.numeric = value.isnumeric();
    info.logical = value.islogical();
    info.double_class = value.is_double_type();
    info.complex = value.iscomplex();
    info.sparse = value.issparse();
    const dim_vector dims = value.dims();
    info.dimension_count = static_cast<std::size_t>(dims.ndims());
    info.rows = static_cast<std::size_t>(dims(0));
    std::size_t columns = 1;
    for (int i = 1; i < dims.ndims(); ++i) columns *= static_cast<std::size_t>(dims(i));
    info.columns = columns;
    info.elements = static_cast<std::size_t>(value.numel());
    return info;
  }

  std::string class_name(int position) const override { return input(position).class_name(); }

  std::vector<std::size_t> dimensions(int position) const override {
    const dim_vector dims = input(position).dims();
    std::vector<std::size_t> sizes(static_cast<std::size_t>(dims.ndims()));
    for (std::size_t i = 0; i < sizes.size(); ++i) {
      sizes[i] = static_cast<std::size_t>(dims(static_cast<int>(i)));
    }
    return sizes;
  }

  // A full double matrix shares its elements (no copy); a scalar, a range
  // or a diagonal matrix is made a full array here, kept until the call ends.
  const double* real_doubles(int position) override {
    held_.push_back(input(position).array_value());
    return held_.back().data();
  }

  double first_element(int position) override { return input(position).scalar_value(true); }

  double* make_output(int slot, std::size_t rows, std::size_t columns) override {
    check_output_slot(slot, output_count_);
    check_output_size(rows, columns);
    NDArray& target = outputs_[static_cast<std::size_t>(slot - 1)];
    target = uninitialised_array(rows, columns);
    made_ = slot > made_ ? slot : made_;
    // fortran_vec would be a copy if the array were shared; it is not.
    return target.fortran_vec();
  }

  SparseOutput make_sparse_output(int slot, std::size_t rows, std::size_t columns,
                                  std::size_t nonzeros) override {
    static_assert(std::is_same<octave_idx_type, std::int64_t>::value,
                  "Octave built with 64-bit indices");
    check_output_slot(slot, output_count_);
    check_output_size(rows, columns);
    check_output_size(nonzeros, 2);
    const std::size_t index = static_cast<std::size_t>(slot - 1);
    SparseMatrix& target = sparse_outputs_[index];
    target = SparseMatrix(static_cast<octave_idx_type>(rows), static_cast<octave_idx_type>(columns),
                          static_cast<octave_idx_type>(nonzeros));
    sparse_[index] = true;
    made_ = slot > made_ ? slot : made_;
    // not shared: the x… accessors hand out its own arrays
    return {target.xdata(), target.xridx(), target.xcidx()};
  }

  // Octave's signal handler only records a signal; octave_quit (on this,
  // the interpreter's thread) acts on it and throws its interrupt exception
  // when the signal was an interrupt. That exception is kept as a flag here
  // and thrown again by the barrier once the body's objects are gone.
  bool interrupt_pending() override {
    if (!interrupted_ && octave_signal_caught) {
      try {
        octave_quit();
      } catch (const octave::interrupt_exception&) {
        interrupted_ = true;
      }
    }
    return interrupted_;
  }

  // True once interrupt_pending() has taken Octave's interrupt.
  bool interrupted() const { return interrupted_; }

  // The outputs made, as Octave values: taken over, not copied.
  octave_value_list results() const {
    octave_value_list list(made_);
    for (int i = 0; i < made_; ++i) {
      const std::size_t at = static_cast<std::size_t>(i);
      list(i) = sparse_[at] ? octave_value(sparse_outputs_[at]) : octave_value(outputs_[at]);
    }
    return list;
  }

 private:
  const octave_value& input(int position) const {
    check_input_position(position, input_count());
    return args_(position - 1);
  }

  const octave_value_list& args_;
  int output_count_;
  // Outputs stay plain arrays until the body is done: an octave_value of a
  // 1x1 array becomes a scalar at once, taking its still unwritten value.
  std::vector<NDArray> outputs_;
  std::vector<SparseMatrix> sparse_outputs_;  // the sparse ones, where sparse_ says so
  std::vector<bool> sparse_;
  int made_ = 0;
  std::vector<NDArray> held_;
  bool interrupted_ = false;
};

}  // namespace

octave_value_list run_oct_module(const char* module, ModuleBody body,
                                 const octave_value_list& args, int nargout) {
  char id[kErrorIdCapacity];
  char message[kErrorMessageCapacity];
  BodyOutcome outcome;
  octave_value_list results;
  {
    OctCall call(args, nargout);
    outcome = run_body(module, call, body, id, message);
    // An interrupt the body saw but finished anyway is still the user's:
    // Octave's own interrupt ends the call all the same.
    if (outcome == BodyOutcome::kReturned && call.interrupted()) {
      outcome = BodyOutcome::kInterrupted;
    }
    if (outcome == BodyOutcome::kReturned) results = call.results();
  }
  if (outcome == BodyOutcome::kInterrupted) throw octave::interrupt_exception();
  if (outcome == BodyOutcome::kFailed) {
    // The format the MEX interface gives mexErrMsgIdAndTxt's text, so the
    // user sees the same message from both builds.
    error_with_id(id, "%s: %s", module, message);
  }
  return results;
}

}  // namespace hullkit::host
