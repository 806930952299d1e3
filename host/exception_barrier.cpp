#include "host/exception_barrier.h"

#include <cstdio>
#include <exception>
#include <new>
#include <string>

namespace hullkit::host {
namespace {

// One text for a failed allocation, whichever host or code failed.
void describe_out_of_memory(const char* module, char (&id)[kErrorIdCapacity],
                            char (&message)[kErrorMessageCapacity]) {
  std::snprintf(id, kErrorIdCapacity, "%s:outOfMemory", module);
  std::snprintf(message, kErrorMessageCapacity,
                "out of memory: the arrays this call needs could not be "
                "allocated (%s was given too large an input)",
                module);
}

// Copies the text of the exception being handled into id and message.
void describe_current_exception(const char* module, char (&id)[kErrorIdCapacity],
                                char (&message)[kErrorMessageCapacity]) {
  try {
    throw;
  } catch (const HostError& e) {
    std::snprintf(id, kErrorIdCapacity, "%s", e.id().c_str());
    std::snprintf(message, kErrorMessageCapacity, "%s", e.what());
  } catch (const std::bad_alloc&) {
    describe_out_of_memory(module, id, message);
  } catch (const std::exception& e) {
    // Besides our own failures, the host's own errors raised inside the body
    // arrive here (Octave's MEX interface reports a failed allocation of an
    // output this way, its text already led by the module's name): a failed
    // allocation is told as from our own code, so that both builds say the
    // same.
    const std::string text = e.what();
    const std::string prefix = std::string(module) + ": ";
    const std::string own =
        text.compare(0, prefix.size(), prefix) == 0 ? text.substr(prefix.size()) : text;
    if (own.find("allocate") != std::string::npos || own.find("out of memory") != std::string::npos) {
      describe_out_of_memory(module, id, message);
    } else {
      std::snprintf(id, kErrorIdCapacity, "%s:internal", module);
      std::snprintf(message, kErrorMessageCapacity, "%s", own.c_str());
    }
  } catch (...) {
    std::snprintf(id, kErrorIdCapacity, "%s:internal", module);
    std::snprintf(message, kErrorMessageCapacity, "unexpected internal failure in %s", module);
  }
}

}  // namespace

BodyOutcome run_body(const char* module, HostCall& host, ModuleBody body,
                     char (&id)[kErrorIdCapacity],
                     char (&message)[kErrorMessageCapacity]) noexcept {
  try {
    GatewayCall call(module, host);
    body(call);
    return BodyOutcome::kReturned;
  } catch (const Interrupted&) {
    return BodyOutcome::kInterrupted;
  } catch (...) {
    try {
      describe_current_exception(module, id, message);
    } catch (...) {
      // Only std::string in the std::exception case can throw (bad_alloc).
      std::snprintf(id, kErrorIdCapacity, "%s:outOfMemory", module);
      std::snprintf(message, kErrorMessageCapacity, "out of memory");
    }
    return BodyOutcome::kFailed;
  }
}

}  // namespace hullkit::host
