function modelsnap_bench (sizes, counts)
  % modelsnap with distances only and with all six outputs, side by side
  % with what it replaces: (a) the Octave loop over the parts calling
  % capsulegap or slabgap (with slabfaces' triangles) and taking the
  % minimum, and (b) for the closest points, the Octave loop calling
  % capsulesnap for every point and capsule. Models: 1, 10 and 100 copies of
  % the hand-like fixture (31, 310 and 3100 parts); points: a synthetic
  % depth frame of the model, resampled with noise to N points near its
  % surface, in the frame's scan order. The loops are timed on a prefix of the points when the whole
  % would take too long, and given per point (their cost is linear in N).
  % modelsnap and the modules of the loops run on all threads (unless
  % HULLKIT_NUM_THREADS says otherwise); one column gives modelsnap on one.
  % Prints a markdown table; every figure is the best of a few runs.
  if (nargin < 1)
    sizes = [1 10 100];
  endif
  if (nargin < 2)
    counts = [1e4 1e5 1e6];
  endif
  threads = getenv ("HULLKIT_NUM_THREADS");
  if (isempty (threads))
    threads = "all";
  endif
  [~, cpus] = system ("nproc");
  printf ("modelsnap on %s CPUs (HULLKIT_NUM_THREADS: %s), ns per point\n\n", strtrim (cpus), threads);
  printf ("| parts | N | d only, 1 thread | d only | all outputs | loop (a) | (a)/d only | loop (b) | (b)/all outputs |\n");
  printf ("|---|---|---|---|---|---|---|---|---|\n");
  per_point_d = zeros (numel (sizes), numel (counts));
  for m = 1:numel (sizes)
    [C, R, E, T] = hand_model (sizes(m));
    parts = columns (E) + columns (T);
    frame = depth_frame (C, R, E, T, 100);
    randn ("state", 3); rand ("state", 3);
    for j = 1:numel (counts)
      n = counts(j);
      % in the frame's scan order, as a depth camera delivers them
      P = frame(:, sort (randi (columns (frame), 1, n))) + 0.05 * randn (3, n);
      repeats = max (3, min (10, round (3e6 / (n * sqrt (parts)))));
      d_only = best_time (@() modelsnap (C, R, E, T, P), repeats) / n * 1e9;
      d_one = best_time (@() on_one_thread (C, R, E, T, P), max (1, round (repeats / 3))) / n * 1e9;
      all_outputs = best_time (@() all_six (C, R, E, T, P), repeats) / n * 1e9;
      per_point_d(m, j) = d_only;
      % (a): about 2e7 part-point distances at most per timing
      na = min (n, max (1000, round (2e7 / parts)));
      Pa = P(:, 1:na);
      loop_a = best_time (@() loop_over_parts (C, R, E, T, Pa), 2) / na * 1e9;
      % (b): about 2e4 capsulesnap calls per timing
      nb = max (5, min (n, round (2e4 / columns (E))));
      Pb = P(:, 1:nb);
      loop_b = best_time (@() loop_capsulesnap (C, R, E, Pb), 1) / nb * 1e9;
      printf ("| %d | %d | %.0f | %.0f | %.0f | %.0f | %.1fx | %.0f | %.0fx |\n", parts, n, d_one, ...
              d_only, all_outputs, loop_a, loop_a / d_only, loop_b, loop_b / all_outputs);
      if (j == 1)  # the answers agree with loop (a)
        [d, part] = modelsnap (C, R, E, T, Pa);
        [e, ep] = loop_over_parts (C, R, E, T, Pa);
        if (! isequal (d, e) || ! isequal (part, ep))
          error ("modelsnap_bench: modelsnap differs from the loop over the parts");
        endif
      endif
    endfor
  endfor
  printf ("\ncost per point, distances only, relative to %d parts, at N = %s:\n",
          numel (hand_model_parts (sizes(1))), sprintf ("%g ", counts));
  for m = 2:numel (sizes)
    printf ("  %d parts: %s\n", numel (hand_model_parts (sizes(m))),
            sprintf ("%.2fx ", per_point_d(m, :) ./ per_point_d(1, :)));
  endfor
  clouds_and_threads (sizes(1));
endfunction

function clouds_and_threads (copies)
  % The same model with clouds of 10^5 points not in scan order: the scan
  % cloud shuffled, and frame points moved in random directions by up to
  % three times the mean sphere radius (inside and outside); each against
  % the scan cloud. Then the scan cloud on T = 1, 2, 4 and 8 threads.
  [C, R, E, T] = hand_model (copies);
  parts = columns (E) + columns (T);
  frame = depth_frame (C, R, E, T, 100);
  randn ("state", 4); rand ("state", 4);
  n = 1e5;
  scan = frame(:, sort (randi (columns (frame), 1, n))) + 0.05 * randn (3, n);
  shuffled = scan(:, randperm (n));
  directions = randn (3, n);
  directions ./= sqrt (sum (directions .^ 2, 1));
  spread = frame(:, sort (randi (columns (frame), 1, n))) + ...
           3 * mean (R) * rand (1, n) .* directions;
  printf ("\n%d parts, %d points: clouds not in scan order, ns per point\n\n", parts, n);
  printf ("| cloud | d only, 1 thread | d only | all outputs | all outputs/d only | d only/scan's, 1 thread | d only/scan's |\n");
  printf ("|---|---|---|---|---|---|---|\n");
  names = {"scan order", "shuffled", "spread 3 radii"};
  clouds = {scan, shuffled, spread};
  for c = 1:3
    P = clouds{c};
    d_one(c) = best_time (@() on_threads ("1", C, R, E, T, P), 3) / n * 1e9;
    d_all(c) = best_time (@() modelsnap (C, R, E, T, P), 10) / n * 1e9;
    all_outputs = best_time (@() all_six (C, R, E, T, P), 10) / n * 1e9;
    printf ("| %s | %.0f | %.1f | %.1f | %.2fx | %.2fx | %.2fx |\n", names{c}, d_one(c), d_all(c), ...
            all_outputs, all_outputs / d_all(c), d_one(c) / d_one(1), d_all(c) / d_all(1));
  endfor
  printf ("\nthe scan cloud on T threads: ns per point, and the speed-up over one thread / T;\n");
  printf ("calls back to back, and each after 3 ms idle (the workers asleep, woken by the call)\n\n");
  printf ("| T | d only | speed-up | speed-up / T | after idle | speed-up / T |\n");
  printf ("|---|---|---|---|---|---|\n");
  % Only modelsnap is timed: the thread count is set before each run of
  % calls (num2str alone costs some 0.5 ms, a third of a call on 8
  % threads, and left the workers asleep at every call). Rounds over every
  % T, best of all, so that a burst of load on a shared machine does not
  % decide one T's figure alone.
  counts = [1 2 4 8];
  hot = inf (size (counts));
  idle = inf (size (counts));
  old = getenv ("HULLKIT_NUM_THREADS");
  for r = 1:4
    for j = 1:numel (counts)
      setenv ("HULLKIT_NUM_THREADS", num2str (counts(j)));
      hot(j) = min (hot(j), best_time (@() modelsnap (C, R, E, T, scan), 5));
      for k = 1:3
        pause (0.003);
        idle(j) = min (idle(j), best_time (@() modelsnap (C, R, E, T, scan), 1));
      endfor
    endfor
  endfor
  if (isempty (old)), unsetenv ("HULLKIT_NUM_THREADS"); else, setenv ("HULLKIT_NUM_THREADS", old); endif
  hot = hot / n * 1e9;
  idle = idle / n * 1e9;
  for j = 1:numel (counts)
    printf ("| %d | %.1f | %.2fx | %.2f | %.1f | %.2f |\n", counts(j), hot(j), hot(1) / hot(j),
            hot(1) / hot(j) / counts(j), idle(j), idle(1) / idle(j) / counts(j));
  endfor
endfunction

function on_threads (count, C, R, E, T, P)
  old = getenv ("HULLKIT_NUM_THREADS");
  setenv ("HULLKIT_NUM_THREADS", count);
  d = modelsnap (C, R, E, T, P);
  if (isempty (old)), unsetenv ("HULLKIT_NUM_THREADS"); else, setenv ("HULLKIT_NUM_THREADS", old); endif
endfunction

function all_six (C, R, E, T, P)
  [d, part, q, s, k, w] = modelsnap (C, R, E, T, P);
endfunction

function p = hand_model_parts (copies)
  [~, ~, E, T] = hand_model (copies);
  p = 1:(columns (E) + columns (T));
endfunction

function on_one_thread (C, R, E, T, P)
  old = getenv ("HULLKIT_NUM_THREADS");
  setenv ("HULLKIT_NUM_THREADS", "1");
  d = modelsnap (C, R, E, T, P);
  if (isempty (old)), unsetenv ("HULLKIT_NUM_THREADS"); else, setenv ("HULLKIT_NUM_THREADS", old); endif
endfunction


function [d, part] = loop_over_parts (C, R, E, T, P)
  % what a user writes without modelsnap: one call per part, then the minimum
  [d, part] = min (per_part_distances (C, R, E, T, P), [], 2);
endfunction

function Q = loop_capsulesnap (C, R, E, P)
  % the closest points over the capsules, one capsulesnap call per point
  % and capsule
  Q = zeros (3, columns (P));
  for i = 1:columns (P)
    best = Inf;
    for j = 1:columns (E)
      a = E(1, j); b = E(2, j);
      [k, q] = capsulesnap (P(:, i), C(:, a), C(:, b), R(a), R(b), a, b);
      g = norm (P(:, i) - q);
      if (g < best)
        best = g; Q(:, i) = q;
      endif
    endfor
  endfor
endfunction
