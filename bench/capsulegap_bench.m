function capsulegap_bench (kernel_file)
  % Prints ns per point of the capsulegap module, a vectorised Octave
  % version of the same query and the kernel alone (measured by the C++
  % benchmark into kernel_file: the batch form the module calls, and the
  % single-point form in a loop), with ratios.
  kernel = dlmread (kernel_file);
  c1 = [0; 0; 0]; c2 = [2; 1; 0];
  rand ("seed", 7);
  printf ("capsulegap, 3-D, ns per point (best of several runs)\n");
  printf ("%10s %10s %12s %10s %14s %14s %14s\n", "N", "module", "octave-vec", "kernel", ...
          "kernel-1pt", "octave/module", "module/kernel");
  for n = [1e3 1e5 1e6]
    P = 6 * rand (3, n) - 3;
    repeats = max (3, round (2e6 / n));
    t_module = best_time (@() capsulegap (c1, c2, 1.5, 0.5, P), repeats) / n * 1e9;
    t_octave = best_time (@() capsulegap_vectorized (c1, c2, 1.5, 0.5, P), max (3, round (repeats / 20))) / n * 1e9;
    check = max (abs (capsulegap (c1, c2, 1.5, 0.5, P) - capsulegap_vectorized (c1, c2, 1.5, 0.5, P)));
    if (check > 1e-9)
      error ("capsulegap_bench: the vectorised version disagrees by %g", check);
    endif
    t_kernel = kernel(kernel(:, 1) == n, 2);
    t_single = kernel(kernel(:, 1) == n, 3);
    printf ("%10d %10.2f %12.2f %10.2f %14.2f %13.1fx %13.2fx\n", n, t_module, t_octave, ...
            t_kernel, t_single, t_octave / t_module, t_module / t_kernel);
  endfor
endfunction

function t = best_time (f, repeats)
  t = Inf;
  for r = 1:repeats
    start = tic ();
    f ();
    t = min (t, toc (start));
  endfor
endfunction
