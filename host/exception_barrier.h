#pragma once
// The exception barrier every module body runs through, shared by the host
// adapters (host/mex_adapter.cpp, host/oct_adapter.cpp).

#include "host/gateway_call.h"
#include "host/host_call.h"

namespace hullkit::host {

// A module body: checks, reads, kernel call, outputs (see host/host_call.h).
using ModuleBody = void (*)(GatewayCall& call);

// How a body ended.
enum class BodyOutcome { kReturned, kFailed, kInterrupted };

constexpr int kErrorIdCapacity = 96;
constexpr int kErrorMessageCapacity = 1024;

// Runs body over `host`. When it throws, every object the body owns has been
// destroyed by the time this returns: kFailed with the error's identifier and
// message (without the module prefix) written into id and message, or
// kInterrupted for host::Interrupted. A HostError keeps its own identifier
// and text, std::bad_alloc becomes "<module>:outOfMemory", anything else
// "<module>:internal". Nothing escapes this function.
BodyOutcome run_body(const char* module, HostCall& host, ModuleBody body,
                     char (&id)[kErrorIdCapacity], char (&message)[kErrorMessageCapacity]) noexcept;

}  // namespace hullkit::host
