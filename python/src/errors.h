#pragma once
// Refused calls: the package's own errors (hullkit.HullkitTypeError and
// hullkit.HullkitValueError, defined in hullkit/_errors.py), raised from C++
// as ArgumentError and translated at the module's boundary.

#include <stdexcept>
#include <string>

namespace hullkit::python {

class ArgumentError : public std::runtime_error {
 public:
  enum class Kind { type, value };
  // identifier: "<function>:<reason>", stable for scripts to match.
  ArgumentError(Kind kind, std::string identifier, const std::string& message)
      : std::runtime_error(message), kind_(kind), identifier_(std::move(identifier)) {}
  Kind kind() const { return kind_; }
  const std::string& identifier() const { return identifier_; }

 private:
  Kind kind_;
  std::string identifier_;
};

// The function a call checks its arguments for: names the identifiers.
struct Call {
  const char* function;

  [[noreturn]] void type_error(const char* reason, const std::string& message) const {
    throw ArgumentError(ArgumentError::Kind::type, std::string(function) + ":" + reason,
                        std::string(function) + ": " + message);
  }
  [[noreturn]] void value_error(const char* reason, const std::string& message) const {
    throw ArgumentError(ArgumentError::Kind::value, std::string(function) + ":" + reason,
                        std::string(function) + ": " + message);
  }
};

// Registers the translation of ArgumentError into the package's classes.
void register_error_translator();

}  // namespace hullkit::python
