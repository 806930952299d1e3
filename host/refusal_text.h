#pragma once
// The words every refusal is written with, so that all modules say a count
// or a number the same way.

#include <cstddef>
#include <cstdio>
#include <string>

namespace hullkit::host {

// "1 element", "3 elements": a count and its noun, singular for 1.
inline std::string count_of(std::size_t count, const char* singular, const char* plural) {
  return std::to_string(static_cast<unsigned long long>(count)) + " " +
         (count == 1 ? singular : plural);
}

// A double as a message shows it: all 17 significant digits ("0.5",
// "-1.0000000000000002", "inf"), "NaN" for any NaN.
inline std::string number_text(double value) {
  char text[32] = "NaN";
  if (value == value) std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

}  // namespace hullkit::host
