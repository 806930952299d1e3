#pragma once
// The exception barrier every mexFunction runs its body through.

#include "host/host_error.h"

namespace hullkit::host {

namespace detail {
// Raises the host error recorded by a failed body. Never returns.
[[noreturn]] void raise_host_error(const char* id, const char* message);
// Copies the text of the exception being handled into id and message.
void describe_current_exception(const char* module, char* id, char* message);
constexpr int kIdCapacity = 96;
constexpr int kMessageCapacity = 1024;
}  // namespace detail

// Runs body(); if it throws, every object the body owns is destroyed first,
// then the exception is raised as a host error: a HostError with its own
// identifier and text, std::bad_alloc as "<module>:outOfMemory", anything
// else as "<module>:internal". No C++ exception leaves this function except
// the one the host's own error call uses to end the call.
template <class Body>
void run_gateway(const char* module, Body&& body) {
  // Plain character arrays: nothing here needs a destructor, so the host's
  // error call may unwind or jump past this frame without leaking.
  char id[detail::kIdCapacity];
  char message[detail::kMessageCapacity];
  bool failed = false;
  try {
    body();
  } catch (...) {
    detail::describe_current_exception(module, id, message);
    failed = true;
  }
  if (failed) detail::raise_host_error(id, message);
}

}  // namespace hullkit::host
