#include "host/gateway.h"

#include <cstdio>
#include <exception>
#include <new>
#include <string>

#include "mex.h"

namespace hullkit::host::detail {

void raise_host_error(const char* id, const char* message) {
  // "%s": the message is data, never a format string.
  mexErrMsgIdAndTxt(id, "%s", message);
  // mexErrMsgIdAndTxt does not return; this keeps [[noreturn]] honest if a
  // host ever did.
  std::terminate();
}

void describe_current_exception(const char* module, char* id, char* message) {
  try {
    throw;
  } catch (const HostError& e) {
    std::snprintf(id, kIdCapacity, "%s", e.id().c_str());
    std::snprintf(message, kMessageCapacity, "%s", e.what());
  } catch (const std::bad_alloc&) {
    std::snprintf(id, kIdCapacity, "%s:outOfMemory", module);
    std::snprintf(message, kMessageCapacity,
                  "out of memory: the arrays this call needs could not be "
                  "allocated (%s was given too large an input)",
                  module);
  } catch (const std::exception& e) {
    // Besides our own failures, the host's own errors raised inside the body
    // arrive here (Octave reports a failed allocation of an output this
    // way, its text already led by the module's name).
    const std::string text = e.what();
    const std::string prefix = std::string(module) + ": ";
    const std::string own = text.compare(0, prefix.size(), prefix) == 0 ? text.substr(prefix.size()) : text;
    const bool memory = own.find("allocate") != std::string::npos ||
                        own.find("out of memory") != std::string::npos;
    std::snprintf(id, kIdCapacity, "%s:%s", module, memory ? "outOfMemory" : "internal");
    std::snprintf(message, kMessageCapacity, "%s", own.c_str());
  } catch (...) {
    std::snprintf(id, kIdCapacity, "%s:internal", module);
    std::snprintf(message, kMessageCapacity, "unexpected internal failure in %s", module);
  }
}

}  // namespace hullkit::host::detail
