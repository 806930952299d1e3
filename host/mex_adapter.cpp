#include "host/mex_adapter.h"

#include <cstdint>
#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <vector>
#include <exception>
#include <new>

#include "host/output_size.h"

namespace hullkit::host {
namespace {

ElementClass element_class(const mxArray* array) {
  switch (mxGetClassID(array)) {
    case mxDOUBLE_CLASS:
      return ElementClass::kDouble;
    case mxSINGLE_CLASS:
      return ElementClass::kSingle;
    case mxINT8_CLASS:
      return ElementClass::kInt8;
    case mxUINT8_CLASS:
      return ElementClass::kUInt8;
    case mxINT16_CLASS:
      return ElementClass::kInt16;
    case mxUINT16_CLASS:
      return ElementClass::kUInt16;
    case mxINT32_CLASS:
      return ElementClass::kInt32;
    case mxUINT32_CLASS:
      return ElementClass::kUInt32;
    case mxINT64_CLASS:
      return ElementClass::kInt64;
    case mxUINT64_CLASS:
      return ElementClass::kUInt64;
    case mxLOGICAL_CLASS:
      return ElementClass::kLogical;
    case mxCHAR_CLASS:
      return ElementClass::kChar;
    default:
      return ElementClass::kOther;
  }
}

class MexCall final : public HostCall {
 public:
  MexCall(int output_count, mxArray** outputs, int input_count, const mxArray** inputs)
      : output_count_(output_count), outputs_(outputs), input_count_(input_count),
        inputs_(inputs) {}

  int input_count() const override { return input_count_; }
  int output_count() const override { return output_count_; }

  InputInfo info(int position) const override {
    const mxArray* array = input(position);
    InputInfo info;
    info.element = element_class(array);
    info.numeric = mxIsNumeric(array);
    info.logical = mxIsLogical(array);
    info.double_class = mxIsDouble(array);
    info.complex = mxIsComplex(array);
    info.sparse = mxIsSparse(array);
    info.dimension_count = static_cast<std::size_t>(mxGetNumberOfDimensions(array));
    info.rows = static_cast<std::size_t>(mxGetM(array));
    info.columns = static_cast<std::size_t>(mxGetN(array));
    info.elements = static_cast<std::size_t>(mxGetNumberOfElements(array));
    return info;
  }

  std::string class_name(int position) const override {
    return mxGetClassName(input(position));
  }

  std::vector<std::size_t> dimensions(int position) const override {
    const mxArray* array = input(position);
    const mwSize count = mxGetNumberOfDimensions(array);
    const mwSize* sizes = mxGetDimensions(array);
    return std::vector<std::size_t>(sizes, sizes + count);
  }

  const double* real_doubles(int position) override { return mxGetPr(input(position)); }

  const void* elements(int position) override { return mxGetData(input(position)); }

  std::string text(int position) override {
    const mxArray* array = input(position);
    const std::size_t count = mxGetNumberOfElements(array);
    const mxChar* characters = mxGetChars(array);
    std::string result(count, ' ');
    // the caller's names are ASCII; wider characters cannot match one
    for (std::size_t i = 0; i < count; ++i) {
      const auto code = static_cast<unsigned long>(characters[i]);
      result[i] = code < 128 ? static_cast<char>(code) : '?';
    }
    return result;
  }

  double first_element(int position) override { return mxGetScalar(input(position)); }

  double* make_output(int slot, std::size_t rows, std::size_t columns) override {
    check_output_slot(slot, output_count_);
    check_output_size(rows, columns);
    mxArray*& target = outputs_[slot - 1];
    target = mxCreateUninitNumericMatrix(static_cast<mwSize>(rows), static_cast<mwSize>(columns),
                                         mxDOUBLE_CLASS, mxREAL);
    return mxGetPr(target);
  }

  SparseOutput make_sparse_output(int slot, std::size_t rows, std::size_t columns,
                                  std::size_t nonzeros) override {
    static_assert(sizeof(mwIndex) == sizeof(std::int64_t),
                  "the 64-bit MEX interface: its indices are the signed or unsigned 64-bit type");
    check_output_slot(slot, output_count_);
    check_output_size(rows, columns);
    check_output_size(nonzeros, 2);
    mxArray*& target = outputs_[slot - 1];
    // room for one entry at least: a host may not take an empty allocation
    target = mxCreateSparse(static_cast<mwSize>(rows), static_cast<mwSize>(columns),
                            static_cast<mwSize>(nonzeros > 0 ? nonzeros : 1), mxREAL);
    // mwIndex is int64_t in Octave and size_t in MATLAB: the signed and
    // unsigned forms of one type, which may alias each other
    return {mxGetPr(target), reinterpret_cast<std::int64_t*>(mxGetIr(target)),
            reinterpret_cast<std::int64_t*>(mxGetJc(target))};
  }

  void* make_array(int slot, ElementClass element,
                   const std::vector<std::size_t>& dimensions) override {
    check_output_slot(slot, output_count_);
    std::vector<mwSize> sizes(std::max<std::size_t>(2, dimensions.size()), 1);
    std::size_t count = 1;
    for (std::size_t i = 0; i < dimensions.size(); ++i) {
      check_output_size(count, dimensions[i]);
      count *= dimensions[i];
      sizes[i] = static_cast<mwSize>(dimensions[i]);
    }
    mxClassID id = mxDOUBLE_CLASS;
    switch (element) {
      case ElementClass::kDouble:
        break;
      case ElementClass::kSingle:
        id = mxSINGLE_CLASS;
        break;
      case ElementClass::kUInt32:
        id = mxUINT32_CLASS;
        break;
      case ElementClass::kUInt64:
        id = mxUINT64_CLASS;
        break;
      default:
        throw std::logic_error("the module made an output of a class it cannot make");
    }
    mxArray*& target = outputs_[slot - 1];
    target = mxCreateUninitNumericArray(static_cast<mwSize>(sizes.size()), sizes.data(), id, mxREAL);
    return mxGetData(target);
  }

  // Neither MATLAB nor Octave documents a way for a MEX file to see a
  // pending interrupt.
  bool interrupt_pending() override { return false; }

 private:
  const mxArray* input(int position) const {
    check_input_position(position, input_count_);
    return inputs_[position - 1];
  }

  int output_count_;
  mxArray** outputs_;
  int input_count_;
  const mxArray** inputs_;
};

}  // namespace

void run_mex_module(const char* module, ModuleBody body, int output_count, mxArray* outputs[],
                    int input_count, const mxArray* inputs[]) {
  // Plain character arrays: nothing here needs a destructor, so the host's
  // error call may unwind or jump past this frame without leaking.
  char id[kErrorIdCapacity];
  char message[kErrorMessageCapacity];
  BodyOutcome outcome;
  {
    MexCall call(output_count, outputs, input_count, inputs);
    outcome = run_body(module, call, body, id, message);
  }
  if (outcome == BodyOutcome::kInterrupted) {
    // Not reached while interrupt_pending() is false; kept as an error so
    // that a body throwing Interrupted still ends the call cleanly.
    std::snprintf(id, kErrorIdCapacity, "%s:interrupted", module);
    std::snprintf(message, kErrorMessageCapacity, "interrupted");
    outcome = BodyOutcome::kFailed;
  }
  if (outcome == BodyOutcome::kFailed) {
    // "%s": the message is data, never a format string.
    mexErrMsgIdAndTxt(id, "%s", message);
    // mexErrMsgIdAndTxt does not return; this keeps the contract honest if
    // a host ever did.
    std::terminate();
  }
}

}  // namespace hullkit::host
