function slabgap_bench (kernel_file)
  % slabgap against the vectorized Octave distance and the kernel alone
  % (figures read from kernel_file, "N ns ..." lines), and facetsnap's call
  % against a trivial MEX function that returns its input and one that takes
  % facetsnap's seven inputs and gives its two outputs without any work.
  c = [0 3 0.5; 0 0.5 2.5; 0 0.3 -0.2]; r = [1; 0.4; 0.6];
  a = c(:, 1) - c(:, 2); b = c(:, 1) - c(:, 3);
  n0 = [a b] * ([a b]' * [a b] \ [r(2) - r(1); r(3) - r(1)]);
  m = cross (a, b) / norm (cross (a, b));
  N = [n0 + sqrt(1 - n0' * n0) * m, n0 - sqrt(1 - n0' * n0) * m];
  F = c + r' .* N(:, 1); G = c + r' .* N(:, 2);
  args = {c(:, 1), c(:, 2), c(:, 3), r(1), r(2), r(3), F(:, 1), F(:, 2), F(:, 3), ...
          G(:, 1), G(:, 2), G(:, 3)};
  kernel = load (kernel_file);
  printf ("slabgap, ns per point (best of several runs)\n");
  printf ("%9s %10s %12s %10s %12s %12s\n", "N", "slabgap", "vectorized", "kernel", ...
          "vector/ours", "ours/kernel");
  rand ("seed", 7);
  for count = [1e3 1e5 1e6]
    P = 6 * rand (3, count) - 2;
    repeats = max (3, round (2e5 / count));
    ours = best_time (@() slabgap (args{:}, P), repeats) / count * 1e9;
    vec = best_time (@() slabgap_vectorized (c, r, N, P), max (3, round (repeats / 10))) / count * 1e9;
    k = kernel(kernel(:, 1) == count, 2);
    printf ("%9d %10.1f %12.1f %10.1f %11.1fx %11.2fx\n", count, ours, vec, k, vec / ours, ours / k);
  endfor
  d = slabgap (args{:}, P); e = slabgap_vectorized (c, r, N, P);
  printf ("  (largest difference to the vectorized distance at N = 1e6: %.3g)\n", max (abs (d - e)));

  printf ("\nfacetsnap, microseconds per call from an Octave loop\n");
  A = [0; 0; 0]; B = [1; 0; 0]; C = [0; 1; 0]; p = [0.3; 0.2; 1];
  calls = 20000;
  snap = inf; trivial = inf; seven = inf;
  for round_ = 1:5
    tic; for j = 1:calls, [q, k] = facetsnap (A, B, C, p, 10, 20, 30); endfor
    snap = min (snap, toc / calls * 1e6);
    tic; for j = 1:calls, q = identity_mex (p); endfor
    trivial = min (trivial, toc / calls * 1e6);
    tic; for j = 1:calls, [q, k] = seven_inputs_mex (A, B, C, p, 10, 20, 30); endfor
    seven = min (seven, toc / calls * 1e6);
  endfor
  printf ("%12s %14s %8s %18s %8s\n", "facetsnap", "identity_mex", "ratio", "seven_inputs_mex", "ratio");
  printf ("%12.2f %14.2f %7.2fx %18.2f %7.2fx\n", snap, trivial, snap / trivial, seven, snap / seven);
endfunction

function t = best_time (f, repeats)
  t = inf;
  for j = 1:repeats
    tic; f (); t = min (t, toc);
  endfor
endfunction
