#include "host/oct_adapter.h"

#include <cstdint>
#include <algorithm>
#include <array>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <new>
#include <optional>
#include <type_traits>
#include <variant>
#include <vector>

#include <octave/Array.h>
#include <octave/boolNDArray.h>
#include <octave/chNDArray.h>
#include <octave/dNDArray.h>
#include <octave/dSparse.h>
#include <octave/fNDArray.h>
#include <octave/int16NDArray.h>
#include <octave/int32NDArray.h>
#include <octave/int64NDArray.h>
#include <octave/int8NDArray.h>
#include <octave/uint16NDArray.h>
#include <octave/uint32NDArray.h>
#include <octave/uint64NDArray.h>
#include <octave/uint8NDArray.h>
#include <octave/error.h>
#include <octave/ov.h>
#include <octave/quit.h>

#include "host/fresh_pages.h"
#include "host/output_size.h"

#if __has_include(<valgrind/valgrind.h>)
#include <valgrind/valgrind.h>
#endif

namespace hullkit::host {
namespace {

bool under_valgrind() {
#if __has_include(<valgrind/valgrind.h>)
  return RUNNING_ON_VALGRIND != 0;
#else
  return false;
#endif
}

// The allocator Octave's arrays of T release their elements with.
template <class T, class Alloc>
Alloc allocator_of(const Array<T, Alloc>*);
template <class T>
using AllocatorOf = decltype(allocator_of(static_cast<const Array<T>*>(nullptr)));

// An output that holds a large page (2 MiB) for each of the `writers`
// threads that will first write it starts on a large page boundary, so
// that a module asking for large pages behind it (host/fresh_pages.h) gets
// whole ones. From glibc's heap, whose trims hand back fresh memory to
// every call, a 512 x 512 double output otherwise faults in as 512 small
// pages: envelopescan with both outputs on one thread, 19.5-19.9 -> 16.0
// ns a pixel. Not for fewer large pages than threads: a large page's first
// write clears all of it on one thread, and on 15 threads 512 x 512
// outputs as the heap gives them were faster (4.3 ns a pixel against 7.6
// aligned, 5.1 aligned with large pages). Octave's std::allocator releases
// the elements with the plain operator delete; with glibc and libstdc++
// the aligned operator new and the plain operator delete are aligned_alloc
// and free, a sound pair. The sanitizers and valgrind tell the two forms
// apart: there the plain allocation.
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || \
    __has_feature(memory_sanitizer) || __has_feature(hwaddress_sanitizer)
#define HULLKIT_SANITIZED_ALLOCATOR 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__) || defined(__SANITIZE_HWADDRESS__)
#define HULLKIT_SANITIZED_ALLOCATOR 1
#endif
#if defined(__GLIBC__) && defined(__GLIBCXX__) && !defined(HULLKIT_SANITIZED_ALLOCATOR)
constexpr bool kAlignedOutputs = true;
#else
constexpr bool kAlignedOutputs = false;
#endif

template <class Element>
Element* output_elements(AllocatorOf<Element>& allocator, std::size_t count, int writers) {
  constexpr bool plain_release = std::is_same<AllocatorOf<Element>, std::allocator<Element>>::value;
  const std::size_t large_pages = count / (kLargePageBytes / sizeof(Element));
  if (kAlignedOutputs && plain_release && writers > 0 &&
      large_pages >= static_cast<std::size_t>(writers) &&
      count <= std::allocator_traits<AllocatorOf<Element>>::max_size(allocator) && !under_valgrind()) {
    return static_cast<Element*>(::operator new(count * sizeof(Element), std::align_val_t{kLargePageBytes}));
  }
  return std::allocator_traits<AllocatorOf<Element>>::allocate(allocator, count);
}

// A new Octave array of type Result (NDArray, FloatNDArray, uint32NDArray,
// ...) over elements Octave's own allocator releases: not value-initialised,
// so no page of it is touched before the kernel writes it. The array owns
// the elements.
template <class Result>
Result uninitialised_array(const dim_vector& dims, int writers) {
  using Element = typename Result::element_type;
  using Traits = std::allocator_traits<AllocatorOf<Element>>;
  AllocatorOf<Element> allocator;
  const auto count = static_cast<std::size_t>(dims.safe_numel());
  Element* elements = output_elements<Element>(allocator, count, writers);
  try {
    return Result(Array<Element>(elements, dims, allocator));
  } catch (...) {
    Traits::deallocate(allocator, elements, count);
    throw;
  }
}

ElementClass element_class(const octave_value& value) {
  if (value.is_double_type()) return ElementClass::kDouble;
  if (value.is_single_type()) return ElementClass::kSingle;
  if (value.is_int8_type()) return ElementClass::kInt8;
  if (value.is_uint8_type()) return ElementClass::kUInt8;
  if (value.is_int16_type()) return ElementClass::kInt16;
  if (value.is_uint16_type()) return ElementClass::kUInt16;
  if (value.is_int32_type()) return ElementClass::kInt32;
  if (value.is_uint32_type()) return ElementClass::kUInt32;
  if (value.is_int64_type()) return ElementClass::kInt64;
  if (value.is_uint64_type()) return ElementClass::kUInt64;
  if (value.islogical()) return ElementClass::kLogical;
  if (value.is_char_matrix() || value.is_string()) return ElementClass::kChar;
  return ElementClass::kOther;
}

// An output until the body is done: one typed array, or a sparse one (see
// OctCall::outputs_). Each is made only when the body makes that output: a
// default-constructed Octave array allocates its dimensions, a small call's
// cost. An output never made is an empty double matrix.
struct Output {
  ElementClass element = ElementClass::kDouble;
  bool is_sparse = false;
  std::optional<NDArray> doubles;
  std::optional<FloatNDArray> singles;
  std::optional<uint32NDArray> uint32s;
  std::optional<uint64NDArray> uint64s;
  std::optional<SparseMatrix> sparse;

  void clear() {
    element = ElementClass::kDouble;
    is_sparse = false;
    doubles.reset(), singles.reset(), uint32s.reset(), uint64s.reset(), sparse.reset();
  }

  octave_value value() const {
    if (is_sparse) return octave_value(*sparse);
    switch (element) {
      case ElementClass::kSingle:
        return octave_value(*singles);
      case ElementClass::kUInt32:
        return octave_value(*uint32s);
      case ElementClass::kUInt64:
        return octave_value(*uint64s);
      default:
        return doubles ? octave_value(*doubles) : octave_value(NDArray());
    }
  }
};

// An input converted to a full array of its class, kept until the call ends.
using HeldInput = std::variant<std::monostate, NDArray, FloatNDArray, int8NDArray, uint8NDArray,
                               int16NDArray, uint16NDArray, int32NDArray, uint32NDArray, int64NDArray,
                               uint64NDArray, boolNDArray>;

// Storage for the outputs and held inputs of a call, in place for a small
// call (no heap work), in a vector beyond that.
template <class T, std::size_t kInline>
class CallSlots {
 public:
  explicit CallSlots(std::size_t count) : count_(count) {
    if (count > kInline) more_.resize(count);
  }
  std::size_t size() const { return count_; }
  T& operator[](std::size_t i) { return count_ > kInline ? more_[i] : inline_[i]; }
  const T& operator[](std::size_t i) const { return count_ > kInline ? more_[i] : inline_[i]; }
  // One more element (the slots growing as needed); returns it.
  T& add() {
    if (count_ < kInline) return inline_[count_++];
    if (count_ == kInline) more_.assign(std::make_move_iterator(inline_.begin()), std::make_move_iterator(inline_.end()));
    ++count_;
    return more_.emplace_back();
  }

 private:
  std::size_t count_;
  std::array<T, kInline> inline_{};
  std::vector<T> more_;
};

class OctCall final : public HostCall {
 public:
  OctCall(const octave_value_list& args, int nargout)
      : args_(args),
        output_count_(nargout),
        outputs_(static_cast<std::size_t>(nargout > 1 ? nargout : 1)),
        held_(0) {}

  int input_count() const override { return static_cast<int>(args_.length()); }
  int output_count() const override { return output_count_; }

  // The same queries Octave's MEX interface answers mxIsNumeric, mxIsDouble,
  // mxGetM, ... with, so that both builds see an input alike.
  InputInfo info(int position) const override {
    const octave_value& value = input(position);
    InputInfo info;
    info.element = element_class(value);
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
    return static_cast<const double*>(hold(input(position).array_value()));
  }

  // A full array of the input's own class shares its elements (no copy);
  // a scalar or a range is made a full array here, kept until the call ends.
  const void* elements(int position) override {
    const octave_value& value = input(position);
    switch (element_class(value)) {
      case ElementClass::kDouble:
        return hold(value.array_value());
      case ElementClass::kSingle:
        return hold(value.float_array_value());
      case ElementClass::kInt8:
        return hold(value.int8_array_value());
      case ElementClass::kUInt8:
        return hold(value.uint8_array_value());
      case ElementClass::kInt16:
        return hold(value.int16_array_value());
      case ElementClass::kUInt16:
        return hold(value.uint16_array_value());
      case ElementClass::kInt32:
        return hold(value.int32_array_value());
      case ElementClass::kUInt32:
        return hold(value.uint32_array_value());
      case ElementClass::kInt64:
        return hold(value.int64_array_value());
      case ElementClass::kUInt64:
        return hold(value.uint64_array_value());
      case ElementClass::kLogical:
        return hold(value.bool_array_value());
      default:
        throw std::logic_error("the module read the elements of an array that has none");
    }
  }

  std::string text(int position) override {
    const charNDArray characters = input(position).char_array_value();
    return std::string(characters.data(), static_cast<std::size_t>(characters.numel()));
  }

  double first_element(int position) override { return input(position).scalar_value(true); }

  double* make_output(int slot, std::size_t rows, std::size_t columns) override {
    check_output_slot(slot, output_count_);
    check_output_size(rows, columns);
    const std::size_t sides[2] = {rows, columns};
    return static_cast<double*>(make_typed(slot, ElementClass::kDouble, sides, 2));
  }

  void* make_array(int slot, ElementClass element,
                   const std::vector<std::size_t>& dimensions) override {
    return make_typed(slot, element, dimensions.data(), dimensions.size());
  }

  // A new uninitialised array kept in `slot`; returns its elements. The
  // array made is copied into the slot (Octave's arrays share on copy) and
  // gone at the end of the first statement: asked for while it lived,
  // fortran_vec would copy the elements.
  template <class Result>
  typename Result::element_type* elements_of(std::optional<Result>& slot, const dim_vector& dims) const {
    slot.emplace(uninitialised_array<Result>(dims, writers_));
    return slot->fortran_vec();
  }

  // make_array over the `count_of_sides` sides at `sides`.
  void* make_typed(int slot, ElementClass element, const std::size_t* sides, std::size_t count_of_sides) {
    check_output_slot(slot, output_count_);
    dim_vector dims = dim_vector::alloc(static_cast<int>(std::max<std::size_t>(2, count_of_sides)));
    std::size_t count = 1;
    for (int i = 0; i < dims.ndims(); ++i) {
      const std::size_t side = static_cast<std::size_t>(i) < count_of_sides ? sides[i] : 1;
      check_output_size(count, side);
      count *= side;
      dims(i) = static_cast<octave_idx_type>(side);
    }
    Output& target = outputs_[static_cast<std::size_t>(slot - 1)];
    target.clear();
    target.element = element;
    made_ = slot > made_ ? slot : made_;
    // fortran_vec would be a copy if the array were shared; it is not.
    switch (element) {
      case ElementClass::kDouble:
        return elements_of(target.doubles, dims);
      case ElementClass::kSingle:
        return elements_of(target.singles, dims);
      case ElementClass::kUInt32:
        return elements_of(target.uint32s, dims);
      case ElementClass::kUInt64:
        return elements_of(target.uint64s, dims);
      default:
        throw std::logic_error("the module made an output of a class it cannot make");
    }
  }

  SparseOutput make_sparse_output(int slot, std::size_t rows, std::size_t columns,
                                  std::size_t nonzeros) override {
    static_assert(std::is_same<octave_idx_type, std::int64_t>::value,
                  "Octave built with 64-bit indices");
    check_output_slot(slot, output_count_);
    check_output_size(rows, columns);
    check_output_size(nonzeros, 2);
    Output& output = outputs_[static_cast<std::size_t>(slot - 1)];
    output.clear();
    output.is_sparse = true;
    SparseMatrix& target =
        output.sparse.emplace(static_cast<octave_idx_type>(rows), static_cast<octave_idx_type>(columns),
                              static_cast<octave_idx_type>(nonzeros));
    made_ = slot > made_ ? slot : made_;
    // not shared: the x… accessors hand out its own arrays
    return {target.xdata(), target.xridx(), target.xcidx()};
  }

  void plan_output_writers(int threads) override { writers_ = threads; }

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
    for (int i = 0; i < made_; ++i) list(i) = outputs_[static_cast<std::size_t>(i)].value();
    return list;
  }

 private:
  // Keeps a converted input until the call ends; returns its elements.
  template <class Converted>
  const void* hold(Converted array) {
    // the elements are the array's shared ones: they stay where they are
    // when the slots move the array object
    return held_.add().template emplace<Converted>(std::move(array)).data();
  }

  const octave_value& input(int position) const {
    check_input_position(position, input_count());
    return args_(position - 1);
  }

  const octave_value_list& args_;
  int output_count_;
  // Outputs stay plain arrays until the body is done: an octave_value of a
  // 1x1 array becomes a scalar at once, taking its still unwritten value.
  CallSlots<Output, 8> outputs_;
  int made_ = 0;
  int writers_ = 0;  // plan_output_writers
  CallSlots<HeldInput, 8> held_;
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
