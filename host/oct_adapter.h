#pragma once
// The oct-file host adapter: a module body as an Octave function of the
// native interface (DEFUN_DLD). Included through host/module_entry.h.

#include <octave/defun-dld.h>
#include <octave/ovl.h>

#include "host/exception_barrier.h"

namespace hullkit::host {

// Runs `body` as the Octave function `module`: its outputs go back to
// Octave as the arrays the body wrote (no copy). A failed body raises
// Octave's error with "<module>: " before the text, as the MEX interface
// does; an interrupted one ends as Octave's interrupt.
octave_value_list run_oct_module(const char* module, ModuleBody body,
                                 const octave_value_list& args, int nargout);

// The help text of the module being built: generated from its help file
// (octave/<name>.m) by host/write_help_source.m, so that "help <name>" shows
// the same text for the .oct as for the .mex with its .m beside it.
extern const char* const module_help;

}  // namespace hullkit::host

// Defines the module's Octave function over `body` (a ModuleBody).
#define HULLKIT_MODULE(name, body)                                 \
  DEFUN_DLD(name, args, nargout, ::hullkit::host::module_help) {  \
    return ::hullkit::host::run_oct_module(#name, body, args, nargout); \
  }
