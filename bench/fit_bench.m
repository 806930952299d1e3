function fit_bench (counts)
  % One iteration of the demo's fit (fit_motion_and_scale: modelsnap with
  % all six outputs, the normals, the chain rule to 7 parameters and
  % modeljacobian's normal equations) on the hand model, side by side with what it
  % replaces: (a) the same normal equations from forward differences of
  % modelsnap's distances in the 7 parameters (8 calls), (b) the same
  % Jacobian assembled in Octave with sparse () from k, w and n instead of
  % modeljacobian, and (c) modeljacobian's sparse J times the chain G in
  % Octave instead of its chained form J G. Points: the hand's depth frame resampled with noise to N
  % points near its surface, in the frame's scan order. On all threads
  % (unless HULLKIT_NUM_THREADS says otherwise) and on one; every figure is
  % the best of several runs. Prints a markdown table, and the goal of at
  % most 15 ms per iteration at 10^5 points on all threads.
  if (nargin < 1)
    counts = [1e4 1e5 1e6];
  end
  threads = getenv ("HULLKIT_NUM_THREADS");
  if (isempty (threads))
    threads = "all";
  end
  [~, cpus] = system ("nproc");
  [C, R, E, T] = hullkit_hand ();
  frame = hullkit_depth_frame (C, R, E, T, 100, 0);
  printf ("fit iteration on the hand (%d parts), %s CPUs (HULLKIT_NUM_THREADS: %s), ms\n\n", ...
          columns (E) + columns (T), strtrim (cpus), threads);
  printf ("| N | iteration | 1 thread | modelsnap (6 outputs) | modeljacobian J G | modeljacobian H, g | (a) differences | (a)/iteration | (b) sparse () | (b)/iteration | (c) sparse J * G | (c)/iteration |\n");
  printf ("|---|---|---|---|---|---|---|---|---|---|---|---|\n");
  size_ = sqrt (mean (sum ((C - mean (C, 2)) .^ 2, 1)));
  start = struct ("rotation", [cos(0.1) -sin(0.1) 0; sin(0.1) cos(0.1) 0; 0 0 1], ...
                  "translation", [0.05; 0.05; -0.05] * size_, "scale", 1.05);
  pivot = mean (C, 2);
  [Cm, Rm] = move_model (C, R, pivot, start);
  randn ("state", 5); rand ("state", 5);
  for n = counts
    P = frame(:, sort (randi (columns (frame), 1, n))) + 0.05 * randn (3, n);
    repeats = max (3, min (20, round (2e6 / n)));
    iteration = best_of (repeats, @() fit_iteration (C, R, E, T, P, start, "all"));
    one = best_of (max (2, round (repeats / 3)), @() fit_iteration (C, R, E, T, P, start, "1"));
    [d, ~, q, s, k, w] = modelsnap (Cm, Rm, E, T, P);
    n_ = (q - s) ./ sqrt (sum ((q - s) .^ 2, 1));
    snap = best_time (@() modelsnap_six (Cm, Rm, E, T, P), repeats);
    G = step_chain (Cm, Rm, pivot + start.translation);
    jacobian = best_time (@() modeljacobian (Cm, Rm, k, w, n_, G), repeats);
    normal = best_time (@() nthargout (1:2, @modeljacobian, Cm, Rm, k, w, n_, G, d), repeats);
    differences = best_time (@() difference_iteration (C, R, E, T, P, pivot, start), ...
                             max (2, round (repeats / 3)));
    assembled = best_time (@() sparse_iteration (Cm, Rm, E, T, P, pivot + start.translation, ...
                                                 @octave_jacobian), max (2, round (repeats / 3)));
    product = best_time (@() sparse_iteration (Cm, Rm, E, T, P, pivot + start.translation, ...
                                               @modeljacobian_sparse), max (2, round (repeats / 3)));
    J = modeljacobian (Cm, Rm, k, w, n_);
    if (! isequal (J, octave_jacobian (Cm, Rm, k, w, n_)))
      error ("fit_bench: modeljacobian differs from the sparse () assembly");
    end
    printf ("| %d | %.2f | %.2f | %.2f | %.2f | %.2f | %.2f | %.1fx | %.2f | %.1fx | %.2f | %.1fx |\n", n, ...
            1e3 * iteration, 1e3 * one, 1e3 * snap, 1e3 * jacobian, 1e3 * normal, 1e3 * differences, ...
            differences / iteration, 1e3 * assembled, assembled / iteration, 1e3 * product, ...
            product / iteration);
    if (n == 1e5)
      goal = 1e3 * iteration;
    end
  end
  if (exist ("goal", "var"))
    printf ("\none iteration at 10^5 points on all threads: %.2f ms against a goal of at most 15 ms (%.2fx of it)\n", ...
            goal, goal / 15);
  end
end

function modelsnap_six (C, R, E, T, P)
  [d, part, q, s, k, w] = modelsnap (C, R, E, T, P);
end

% The time of one iteration as fit_motion_and_scale measures it (modelsnap,
% modeljacobian, the chain rule, the normal equations), on `threads`.
function t = fit_iteration (C, R, E, T, P, start, threads)
  old = getenv ("HULLKIT_NUM_THREADS");
  if (strcmp (threads, "all"))
    unsetenv ("HULLKIT_NUM_THREADS");
  else
    setenv ("HULLKIT_NUM_THREADS", threads);
  end
  [~, history] = fit_motion_and_scale (C, R, E, T, P, start, struct ("iterations", 1));
  if (isempty (old)), unsetenv ("HULLKIT_NUM_THREADS"); else, setenv ("HULLKIT_NUM_THREADS", old); end
  t = history(1, 3);
end

% (a): the 7-column Jacobian from forward differences of the distances in
% the parameters of the step (a turn, a translation, a log scale), then the
% normal equations.
function step = difference_iteration (C, R, E, T, P, pivot, motion)
  [Cm, Rm] = move_model (C, R, pivot, motion);
  d = modelsnap (Cm, Rm, E, T, P);
  h = 1e-7;
  J = zeros (numel (d), 7);
  centre = pivot + motion.translation;
  for i = 1:7
    e = zeros (7, 1); e(i) = h;
    turn = rotation_exp (e(1:3));
    Ch = exp (e(7)) * turn * (Cm - centre) + centre + e(4:6);
    J(:, i) = (modelsnap (Ch, exp (e(7)) * Rm, E, T, P) - d) / h;
  end
  step = -(J' * J) \ (J' * d);
end

% (b), (c): the iteration with a sparse Jacobian, from `jacobian`, times
% the chain in Octave.
function step = sparse_iteration (Cm, Rm, E, T, P, centre, jacobian)
  [d, ~, q, s, k, w] = modelsnap (Cm, Rm, E, T, P);
  n = (q - s) ./ sqrt (sum ((q - s) .^ 2, 1));
  A = jacobian (Cm, Rm, k, w, n) * step_chain (Cm, Rm, centre);
  step = -(A' * A) \ (A' * d);
end

function J = modeljacobian_sparse (C, R, k, w, n)
  J = modeljacobian (C, R, k, w, n);
end

function J = octave_jacobian (C, ~, k, w, n)
  S = columns (C);
  [i, j] = find (k > 0);   % i: the feature's row, j: the point
  at = sub2ind (size (k), i, j);
  m = k(at);
  rows = [j; j; j; j];
  cols = [3 * m - 2; 3 * m - 1; 3 * m; 3 * S + m];
  vals = -[w(at) .* n(1, j)'; w(at) .* n(2, j)'; w(at) .* n(3, j)'; w(at)];
  J = sparse (rows, cols, vals, columns (k), 4 * S);
end

function t = best_of (repeats, f)
  t = inf;
  for j = 1:repeats
    t = min (t, f ());
  end
end
