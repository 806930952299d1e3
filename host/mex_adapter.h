#pragma once
// The MEX host adapter: a module body as mexFunction (MATLAB, and Octave's
// MEX interface). Included through host/module_entry.h.

#include "host/exception_barrier.h"
#include "mex.h"

namespace hullkit::host {

// Runs `body` as the MEX gateway of `module`; a failed body's error is
// raised with mexErrMsgIdAndTxt once its objects are released (the host
// puts "<module>: " before the text).
void run_mex_module(const char* module, ModuleBody body, int output_count, mxArray* outputs[],
                    int input_count, const mxArray* inputs[]);

}  // namespace hullkit::host

// Defines the module's mexFunction over `body` (a ModuleBody).
#define HULLKIT_MODULE(name, body)                                                     \
  void mexFunction(int output_count, mxArray* outputs[], int input_count,             \
                   const mxArray* inputs[]) {                                          \
    ::hullkit::host::run_mex_module(#name, body, output_count, outputs, input_count, \
                                    inputs);                                           \
  }
