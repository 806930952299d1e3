/*
 * Checks the arguments of a MEX call and hands out raw data pointers or a scalar once the checks
 * pass. A reader fetches the mxArray, tests its class and shape, and on a mismatch builds a
 * message from name() and describe_array() and passes it to refuse(), which throws. Nothing is
 * copied: the pointers lead into the host's arrays. Call require_inputs() before any reader,
 * because input() indexes the argument list without comparing the position with the count.
 */
#include "host/arguments.h"

namespace hullkit::host {

std::string describe_array(const mxArray* array) {
  std::string shape;
  const mwSize dimension_count = mxGetNumberOfDimensions(array);
  const mwSize* dimensions = mxGetDimensions(array);
  for (mwSize i = 0; i < dimension_count; ++i) {
    // No separator goes before the first extent, so extents 2, 3 and 4 give "2x3x4".
    if (i > 0) shape += 'x';
    shape += std::to_string(static_cast<unsigned long long>(dimensions[i]));
  }
  std::string kind;
  if (mxIsSparse(array)) kind += "sparse ";
  if (mxIsComplex(array)) kind += "complex ";
  kind += mxGetClassName(array);
  return "a " + shape + " " + kind + " array";
}

std::string GatewayCall::name(int position, const char* role) const {
  return "argument " + std::to_string(position) + " (" + role + ")";
}

// Does not return, so code after a failed check's refuse() call can rely on the condition holding.
void GatewayCall::refuse(const char* reason, const std::string& text) const {
  throw HostError(std::string(module_) + ":" + reason, text);
}

void GatewayCall::require_inputs(int minimum, const char* syntax) const {
  if (input_count_ < minimum) {
    refuse("tooFewInputs", "expected at least " + std::to_string(minimum) +
                               " inputs, got " + std::to_string(input_count_) +
                               "; usage: " + syntax);
  }
}

void GatewayCall::allow_outputs(int maximum) const {
  if (output_count_ > maximum) {
    refuse("tooManyOutputs", "returns at most " + std::to_string(maximum) +
                                 " outputs, " + std::to_string(output_count_) + " requested");
  }
}

const double* GatewayCall::doubles(int position, const char* role,
                                   std::size_t minimum_elements) const {
  const mxArray* array = input(position);
  // mxIsDouble is also true for complex and sparse doubles, whose storage is not one plain full
  // array of reals, hence the two extra tests.
  if (!mxIsDouble(array) || mxIsComplex(array) || mxIsSparse(array)) {
    refuse("notRealDouble", name(position, role) + " must be a real, full double array; got " +
                                describe_array(array));
  }
  const std::size_t count = mxGetNumberOfElements(array);
  if (count < minimum_elements) {
    refuse("tooFewElements", name(position, role) + " must have at least " +
                                 std::to_string(minimum_elements) + " elements; got " +
                                 describe_array(array));
  }
  return mxGetPr(array);
}

const double* GatewayCall::matrix_with_rows(int position, const char* role, std::size_t rows,
                                            const char* why) const {
  // A minimum of 0 leaves only the class check, so a matrix with the right rows and no columns is
  // accepted.
  const double* data = doubles(position, role, 0);
  const mxArray* array = input(position);
  // mxGetN multiplies all dimensions after the first, so a 3x4x2 array would pass for 3 rows by 8
  // columns without the dimension test.
  if (mxGetNumberOfDimensions(array) != 2 || static_cast<std::size_t>(mxGetM(array)) != rows) {
    refuse("wrongRows", name(position, role) + " must be a matrix with " + std::to_string(rows) +
                            (rows == 1 ? " row" : " rows") + ", one point per column" + why + "; got " +
                            describe_array(array));
  }
  return data;
}

double GatewayCall::scalar(int position, const char* role) const {
  const mxArray* array = input(position);
  // Logical arrays are not numeric to the host and need their own test. Emptiness is refused
  // because mxGetScalar needs a first element.
  if (!(mxIsNumeric(array) || mxIsLogical(array)) || mxIsComplex(array) || mxIsSparse(array) ||
      mxIsEmpty(array)) {
    refuse("notScalar", name(position, role) + " must be a real number (a non-empty, real, " +
                            "full numeric or logical array); got " + describe_array(array));
  }
  return mxGetScalar(array);
}

std::size_t GatewayCall::rows(int position) const {
  return static_cast<std::size_t>(mxGetM(input(position)));
}

std::size_t GatewayCall::columns(int position) const {
  return static_cast<std::size_t>(mxGetN(input(position)));
}

}  // namespace hullkit::host
