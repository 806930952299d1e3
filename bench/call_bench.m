## call_bench (oct_dir, mex_dir, aids_dir)
## facetsnap and capsulesnap per call, from an Octave loop, through the
## oct-file and the MEX build, against trivial calls of both interfaces:
## identity_oct / identity_mex (one input returned as it is) and
## seven_inputs_oct / seven_inputs_mex (seven inputs read, two 3 x 1
## outputs made, no work: the shape of both modules' calls). Prints a
## markdown table of microseconds per call and ratios to the trivial calls
## of the same interface.
function call_bench (oct_dir, mex_dir, aids_dir)
  tmp = tempname (); mkdir (tmp);
  for module = {"facetsnap", "capsulesnap"}
    copyfile (fullfile (mex_dir, [module{1} ".mex"]), fullfile (tmp, [module{1} "_mexbuild.mex"]));
  endfor
  addpath (oct_dir); addpath (tmp); addpath (aids_dir);
  A = [0; 0; 0]; B = [1; 0; 0]; C = [0; 1; 0]; p = [0.3; 0.2; 1];
  calls = {
    "facetsnap",        @() facetsnap (A, B, C, p, 10, 20, 30)
    "capsulesnap",      @() capsulesnap (p, A, B, 0.5, 0.25, 7, 9)
    "identity",         @() identity_oct (p)
    "seven inputs",     @() seven_inputs_oct (A, B, C, p, 10, 20, 30)
    "facetsnap mex",    @() facetsnap_mexbuild (A, B, C, p, 10, 20, 30)
    "capsulesnap mex",  @() capsulesnap_mexbuild (p, A, B, 0.5, 0.25, 7, 9)
    "identity mex",     @() identity_mex (p)
    "seven inputs mex", @() seven_inputs_mex (A, B, C, p, 10, 20, 30)
  };
  us = zeros (rows (calls), 1);
  for k = 1:rows (calls)
    us(k) = per_call (calls{k, 2}, 1 + isempty (strfind (calls{k, 1}, "identity")));
  endfor
  printf ("| call | oct build, us | mex build, us | oct / identity_oct | oct / seven_inputs_oct | mex / identity_mex | mex / seven_inputs_mex |\n");
  printf ("|---|---|---|---|---|---|---|\n");
  for k = 1:2
    printf ("| %s | %.2f | %.2f | %.2f | %.2f | %.2f | %.2f |\n", calls{k, 1}, us(k), us(k + 4), ...
            us(k) / us(3), us(k) / us(4), us(k + 4) / us(7), us(k + 4) / us(8));
  endfor
  printf ("| trivial: identity | %.2f | %.2f | | | | |\n", us(3), us(7));
  printf ("| trivial: seven inputs, two outputs | %.2f | %.2f | | | | |\n", us(4), us(8));
  rmpath (tmp); confirm_recursive_rmdir (false, "local"); rmdir (tmp, "s");
endfunction

## Microseconds per call of f with `outputs` outputs asked for (2 or 1),
## best of five loops of 20000 calls.
function t = per_call (f, outputs)
  calls = 20000;
  t = Inf;
  for round_ = 1:5
    start = tic;
    if (outputs == 2)
      for j = 1:calls, [q, k] = f (); endfor
    else
      for j = 1:calls, q = f (); endfor
    endif
    t = min (t, toc (start) / calls * 1e6);
  endfor
endfunction
