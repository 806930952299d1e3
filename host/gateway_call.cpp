/*
 * Checks a module's inputs through the HostCall interface, so the same tests and messages serve
 * whichever host is behind it. A reader asks the host for an InputInfo, tests its flags and shape,
 * and only then requests the data. A failed test joins name() and describe() into a message, and
 * refuse() throws it as a HostError, which run_body turns into an identifier and text. The object
 * keeps just the module name and a reference to the host, which must outlive it.
 */
#include "host/gateway_call.h"

#include "host/refusal_text.h"

namespace hullkit::host {

std::string GatewayCall::describe(int position) const {
  std::string shape;
  const std::vector<std::size_t> dimensions = host_.dimensions(position);
  for (std::size_t i = 0; i < dimensions.size(); ++i) {
    if (i > 0) shape += 'x';
    shape += std::to_string(static_cast<unsigned long long>(dimensions[i]));
  }
  // The flags come before the class name, so a sparse complex input reads like "a 2x2 sparse
  // complex double array".
  const InputInfo array = host_.info(position);
  std::string kind;
  if (array.sparse) kind += "sparse ";
  if (array.complex) kind += "complex ";
  kind += host_.class_name(position);
  return "a " + shape + " " + kind + " array";
}

std::string GatewayCall::name(int position, const char* role) const {
  return "argument " + std::to_string(position) + " (" + role + ")";
}

// The identifier joins module and reason, as in "<module>:wrongRows". run_body copies it into a
// buffer of kErrorIdCapacity (96) characters, terminator included, so a longer one is cut short.
void GatewayCall::refuse(const char* reason, const std::string& text) const {
  throw HostError(std::string(module_) + ":" + reason, text);
}

// Run this before reading by position: the readers here pass the position to the host without
// comparing it with input_count().
void GatewayCall::require_inputs(int minimum, const char* syntax) const {
  const int given = input_count();
  if (given < minimum) {
    refuse("tooFewInputs", "expected at least " + count_of(minimum, "input", "inputs") +
                               ", got " + std::to_string(given) + "; usage: " + syntax);
  }
}

void GatewayCall::allow_outputs(int maximum) const {
  const int asked = output_count();
  if (asked > maximum) {
    refuse("tooManyOutputs", "returns at most " + count_of(maximum, "output", "outputs") +
                                 ", " + std::to_string(asked) + " requested");
  }
}

// Returns the InputInfo it tested, so doubles() and matrix_with_rows() can check the shape without
// asking the host again.
InputInfo GatewayCall::real_double(int position, const char* role) const {
  const InputInfo array = host_.info(position);
  if (!array.double_class || array.complex || array.sparse) {
    refuse("notRealDouble", name(position, role) + " must be a real, full double array; got " +
                                describe(position));
  }
  return array;
}

const double* GatewayCall::doubles(int position, const char* role,
                                   std::size_t minimum_elements) const {
  const InputInfo array = real_double(position, role);
  // Counts elements over the whole array whatever its shape: with a minimum of 3, a 1x3, a 3x1 and
  // a 2x2 input all pass.
  if (array.elements < minimum_elements) {
    refuse("tooFewElements", name(position, role) + " must have at least " +
                                 count_of(minimum_elements, "element", "elements") + "; got " +
                                 describe(position));
  }
  return host_.real_doubles(position);
}

const double* GatewayCall::matrix_with_rows(int position, const char* role, std::size_t rows,
                                            const char* why, const char* column) const {
  const InputInfo array = real_double(position, role);
  // The columns count folds in all later dimensions, so a 3x4x2 array would look like 3 by 8
  // without the first test. Zero columns are accepted. In the message, why follows "per column"
  // directly and must bring its own leading space or punctuation.
  if (array.dimension_count != 2 || array.rows != rows) {
    refuse("wrongRows", name(position, role) + " must be a matrix with " +
                            count_of(rows, "row", "rows") + ", one " + column + " per column" + why +
                            "; got " + describe(position));
  }
  return host_.real_doubles(position);
}

double GatewayCall::scalar(int position, const char* role) const {
  const InputInfo array = host_.info(position);
  // Only emptiness is refused, not extra elements: a 2x2 input passes and yields its first
  // element.
  if (!(array.numeric || array.logical) || array.complex || array.sparse || array.elements == 0) {
    refuse("notScalar", name(position, role) + " must be a real number (a non-empty, real, " +
                            "full numeric or logical array); got " + describe(position));
  }
  return host_.first_element(position);
}

// Unlike scalar(), lets an empty array through. The pointer is untyped, so the caller must pick
// the element type from info(position).element before reading.
const void* GatewayCall::elements(int position, const char* role) const {
  const InputInfo array = host_.info(position);
  if (!(array.numeric || array.logical) || array.complex || array.sparse) {
    refuse("notRealArray", name(position, role) + " must be a real, full numeric or logical " +
                               "array; got " + describe(position));
  }
  return host_.elements(position);
}

std::string GatewayCall::text(int position, const char* role) const {
  if (host_.info(position).element != ElementClass::kChar) {
    refuse("notText", name(position, role) + " must be a character string; got " +
                          describe(position));
  }
  return host_.text(position);
}

}  // namespace hullkit::host
