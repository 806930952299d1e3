#include "host/gateway.h"

#include <cstdio>
#include <exception>
#include <new>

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
    std::snprintf(id, kIdCapacity, "%s:internal", module);
    std::snprintf(message, kMessageCapacity, "%s", e.what());
  } catch (...) {
    std::snprintf(id, kIdCapacity, "%s:internal", module);
    std::snprintf(message, kMessageCapacity, "unexpected internal failure in %s", module);
  }
}

}  // namespace hullkit::host::detail
