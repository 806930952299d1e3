## batch_bench (module, oct_dir, mex_dir)
## capsulegap or slabgap at N = 10^6 and 10^7 points: ns per point through
## the oct-file build on 1, 2, 4, 8 and all threads (HULLKIT_NUM_THREADS,
## read at each call), through the MEX build on 1 and all, and the same
## query written as vectorised Octave code. Prints a markdown table: speed
## ratios against the vectorised code (its time over ours, all threads) and
## against one thread (one thread's time over T threads').
function batch_bench (module, oct_dir, mex_dir)
  ## The MEX file under another name, so that both builds are called in one
  ## session (Octave takes a MEX file's function name from its file name).
  tmp = tempname (); mkdir (tmp);
  copyfile (fullfile (mex_dir, [module ".mex"]), fullfile (tmp, [module "_mexbuild.mex"]));
  addpath (oct_dir); addpath (tmp);
  here = fileparts (mfilename ("fullpath"));
  addpath (here); addpath (fullfile (here, "..", "tests", "oracles"));
  called = which (module);
  if (! strcmp (called, fullfile (oct_dir, [module ".oct"])))
    error ("batch_bench: Octave calls %s for %s, not the oct-file", called, module);
  endif
  oct = str2func (module); mex = str2func ([module "_mexbuild"]);
  all_threads = nproc ();
  old = getenv ("HULLKIT_NUM_THREADS");

  printf ("| N | build | 1 thread | 2 | 4 | 8 | all (%d) | vectorised | vectorised / all | 1 / 2 | 1 / 4 | 1 / 8 | 1 / all |\n", all_threads);
  printf ("|---|---|---|---|---|---|---|---|---|---|---|---|---|\n");
  rand ("seed", 7);
  for n = [1e6 1e7]
    [args, vectorised] = problem (module, n);
    repeats = max (3, round (3e7 / n));
    t = @(f, threads) timed (f, args, threads, repeats) / n * 1e9;
    o = [t(oct, "1"), t(oct, "2"), t(oct, "4"), t(oct, "8"), t(oct, "")];
    m = [t(mex, "1"), t(mex, "")];
    start = tic; want = vectorised (); v = toc (start) / n * 1e9;
    got = oct (args{:});
    if (! isequal (got, mex (args{:})))
      error ("batch_bench: the oct and the MEX build differ");
    endif
    if (max (abs (got - want)) > 1e-9)
      error ("batch_bench: the vectorised version differs by %g", max (abs (got - want)));
    endif
    printf ("| 10^%d | oct | %.2f | %.2f | %.2f | %.2f | %.2f | %.1f | %.0fx | %.2f | %.2f | %.2f | %.2f |\n", ...
            log10 (n), o, v, v / o(5), o(1) ./ o(2:5));
    printf ("| 10^%d | mex | %.2f | | | | %.2f | %.1f | %.0fx | | | | %.2f |\n", ...
            log10 (n), m, v, v / m(2), m(1) / m(2));
    clear args vectorised got want
  endfor
  if (isempty (old)), unsetenv ("HULLKIT_NUM_THREADS"); else, setenv ("HULLKIT_NUM_THREADS", old); endif
  rmpath (tmp); confirm_recursive_rmdir (false, "local"); rmdir (tmp, "s");
endfunction

## Best of `repeats` calls of f (args{:}) with HULLKIT_NUM_THREADS = threads
## ("" unsets it: every CPU), in seconds.
function best = timed (f, args, threads, repeats)
  if (isempty (threads)), unsetenv ("HULLKIT_NUM_THREADS"); else, setenv ("HULLKIT_NUM_THREADS", threads); endif
  best = Inf;
  for r = 1:repeats
    start = tic; d = f (args{:}); best = min (best, toc (start));
    clear d
  endfor
endfunction

function [args, vectorised] = problem (module, n)
  if (strcmp (module, "capsulegap"))
    c1 = [0; 0; 0]; c2 = [2; 1; 0];
    P = 6 * rand (3, n) - 3;
    args = {c1, c2, 1.5, 0.5, P};
    vectorised = @() capsulegap_vectorized (c1, c2, 1.5, 0.5, P);
  else
    ## three spheres of unequal radii and their true tangent triangles
    c = [0 3 0.5; 0 0.5 2.5; 0 0.3 -0.2]; r = [1; 0.4; 0.6];
    N = tangent_plane_normals (c, r);
    F = c + r' .* N(:, 1); G = c + r' .* N(:, 2);
    P = 6 * rand (3, n) - 2;
    args = {c(:, 1), c(:, 2), c(:, 3), r(1), r(2), r(3), F(:, 1), F(:, 2), F(:, 3), ...
            G(:, 1), G(:, 2), G(:, 3), P};
    vectorised = @() slabgap_vectorized (c, r, N, P);
  endif
endfunction
