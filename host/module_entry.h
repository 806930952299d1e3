#pragma once
// The one header a module body includes: the host interface (GatewayCall)
// and HULLKIT_MODULE(name, body), which defines the entry point of the host
// the file is being compiled for: Octave's native oct-file interface when
// HULLKIT_HOST_OCT is defined, the MEX interface otherwise.

#include "host/gateway_call.h"
#include "host/exception_barrier.h"

#if defined(HULLKIT_HOST_OCT)
#include "host/oct_adapter.h"
#else
#include "host/mex_adapter.h"
#endif
