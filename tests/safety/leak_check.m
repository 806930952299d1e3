function leak_check (module_dir, modules, call_count, bound_mb)
  % leak_check (MODULE_DIR, MODULES, CALL_COUNT, BOUND_MB)
  %   Calls each module named in the cell MODULES (or "all") CALL_COUNT
  %   times, cycling through valid calls, refused calls and other error
  %   paths, and prints the growth of the process's resident memory between
  %   the end of a warm-up (a tenth of the calls) and the last call. Exits
  %   with status 1 when a module's growth exceeds BOUND_MB (Inf: measure
  %   only, as under valgrind), 0 otherwise; prints "leak check done" last.
  addpath (module_dir);
  if (ischar (modules))
    % the modules built in the folder, named by their files (a new module
    % needs no entry in a list here)
    built = [dir(fullfile (module_dir, "*.oct")); dir(fullfile (module_dir, "*.mex"))];
    [~, names] = cellfun (@fileparts, {built.name}, "UniformOutput", false);
    names = unique (names);
    modules = names;
  end
  failed = false;
  for m = 1:numel (modules)
    name = modules{m};
    if (! (isfile (fullfile (module_dir, [name ".oct"]))
           || isfile (fullfile (module_dir, [name ".mex"]))))
      printf ("note: %s is not built in %s; skipped\n", name, module_dir);
      continue;
    end
    f = str2func (name);
    calls = cases (name);
    warm_up = max (1, round (call_count / 10));
    refused = 0;
    for k = 1:call_count
      if (k == warm_up)
        before = resident_kb ();
      end
      c = calls{mod (k - 1, numel (calls)) + 1};
      try
        if (c.outputs == 0)
          f (c.args{:});
        else
          out = cell (1, c.outputs);
          [out{:}] = f (c.args{:});
        end
      catch
        refused += 1;
      end
    end
    growth_mb = (resident_kb () - before) / 1024;
    printf ("%s: %d calls (%d raised an error), resident memory grew %.2f MB after warm-up\n", ...
            name, call_count, refused, growth_mb);
    if (growth_mb > bound_mb)
      printf ("%s: growth beyond the bound of %g MB\n", name, bound_mb);
      failed = true;
    end
  end
  if (failed)
    exit (1);
  end
  printf ("leak check done\n");
end

function kb = resident_kb ()
  status = fileread ("/proc/self/status");
  kb = str2double (regexp (status, 'VmRSS:\s*(\d+)', "tokens", "once"){1});
end

function c = call (outputs, varargin)
  c = struct ("outputs", outputs, "args", {varargin});
end

function calls = cases (name)
  % Valid calls (with every output count), calls on degenerate input, and
  % refused calls: too few inputs, each wrong kind of argument, too many
  % outputs. Arguments are built once, so the loop allocates only what the
  % module and the host do per call.
  rand ("twister", 5);
  p = [2; 5; 0]; c1 = [0; 0; 0]; c2 = [4; 0; 0];
  switch (name)
    case "capsulesnap"
      calls = {call(4, p, c1, c2, 2, 1, 7, 9), call(1, p, c1, c2, 2, 1, 7, 9), ...
               call(0, p', c1, c2, 2, 1, 7, 9), call(4, [2; 0; 0], c1, c2, 2, 1, -1, 2^64), ...
               call(4, p, c1, c1, 2, 1, NaN, Inf), ...
               call(1, p, c1, c2, 2, 1), call(1, p, c1, {1}, 2, 1, 7, 9), ...
               call(1, p, c1, @sin, 2, 1, 7, 9), call(1, sparse (p), c1, c2, 2, 1, 7, 9), ...
               call(1, p, c1, c2, [], 1, 7, 9), call(1, p, c1, c2, 2, 1i, 7, 9), ...
               call(5, p, c1, c2, 2, 1, 7, 9), call(1, [1 2], c1, c2, 2, 1, 7, 9)};
    case "capsulegap"
      points = randn (3, 200) * 3;
      calls = {call(1, c1, c2, 2, 1, points), call(0, c1, c2, 2, 1, points), ...
               call(1, zeros (5, 1), ones (5, 1), 1, 2, randn (5, 50)), ...
               call(1, c1, c2, 2, 1, zeros (3, 0)), call(1, c1, c1, 2, 1, points), ...
               call(1, c1, c2, 2, 1), call(1, c1, c2, 2, 1, points'), ...
               call(1, c1', c2, 2, 1, points), call(1, c1, c2, 2, 1, single (points)), ...
               call(1, c1, c2, 2, 1, complex (points)), call(1, c1, [1; 2], 2, 1, points), ...
               call(2, c1, c2, 2, 1, points)};
    case "modelsnap"
      C = [0 0 0; 4 0 0; 0 4 0; 4 4 1; 2 0 0]'; R = [1 0.8 0.6 0.5 0.1];
      E = [2 4; 1 4]'; T = [1 2 3]';
      points = randn (3, 200) * 3;
      calls = {call(6, C, R, E, T, points), call(1, C, R, E, T, points), ...
               call(2, C, R, [], T, points), call(3, C, R, E, [], zeros (3, 0)), ...
               call(5, C, R, E, [1; 2; 5], points), call(1, C, R, E, [1; 1; 1], points), ...
               call(1, C, R, [1; 6], T, points), call(1, C, -R, E, T, points), ...
               call(1, C, R, E, T, points'), call(7, C, R, E, T, points), ...
               call(1, C, R, E, T), call(1, C, R, {E}, T, points)};
    case "modeljacobian"
      C = randn (3, 6); R = rand (1, 6);
      k = randi ([0 6], 3, 300); w = rand (3, 300); n = randn (3, 300);
      calls = {call(1, C, R, k, w, n), call(0, C, R, k(:, 1:5), w(:, 1:5), n(:, 1:5)), ...
               call(1, C, R, [k(:, 1:299), [7; 0; 0]], w, n), call(1, C, R, k, w, n(:, 1:2)), ...
               call(1, C, R, k, w), call(2, C, R, k, w, n), call(1, C, R, k, {w}, n), ...
               call(1, C, R, k, w, n, randn (24, 7)), call(1, C, R, k, w, n, randn (23, 7)), ...
               call(2, C, R, k, w, n, randn (24, 7), randn (300, 1)), ...
               call(2, C, R, k, w, n, randn (24, 7), randn (299, 1))};
    case "slabfaces"
      [centres, radii] = sample_slab ();
      args = [num2cell(centres, 1), num2cell(radii)];
      calls = {call(2, args{:}), call(1, args{:}), call(0, args{:}), ...
               call(2, args{1}, args{1}, args{3:6}), call(2, args{1:5}, -1), ...
               call(2, args{1:5}), call(3, args{:}), call(2, args{1}, {1}, args{3:6})};
    case "slabgap"
      [centres, radii, f, g] = sample_slab ();
      args = [num2cell(centres, 1), num2cell(radii), num2cell(f, 1), num2cell(g, 1)];
      points = randn (3, 200) * 3;
      calls = {call(1, args{:}, points), call(0, args{:}, points(:, 1:3)), ...
               call(1, args{:}, zeros (3, 0)), call(1, args{:}), ...
               call(1, args{:}, points'), call(1, args{1:5}, "r", args{7:12}, points), ...
               call(1, args{1:6}, sparse (args{7}), args{8:12}, points), ...
               call(2, args{:}, points)};
    case "facetsnap"
      a = [0; 0; 0]; b = [4; 0; 0]; c = [0; 3; 0];
      calls = {call(2, a, b, c, [1; 1; 2], 1, 2, 3), call(1, a, b, c, [9; 9; 9], 1, 2, 3), ...
               call(2, a, a, c, [-1; 5; 0], 1, 2, 3), call(2, a, b, c, [NaN; 0; 0], 1, 2, 3), ...
               call(2, a, b, c, p, NaN, 2, 3), call(2, a, b, c, p, 2^31, 2, 3), ...
               call(3, a, b, c, p, 1, 2, 3), call(2, a, b, c, p, 1, 2), ...
               call(2, a, b, {c}, p, 1, 2, 3), call(2, a, b, c, p(1:2), 1, 2, 3)};
    case "envelopescan"
      image = double (rand (64, 48) < 0.05);
      calls = {call(2, image), call(1, image), call(0, image), call(2, zeros (30, 20)), ...
               call(2, zeros (0, 5)), call(3, image), call(1, image > 0), ...
               call(1, int8 (image)), call(1, zeros (3, 3, 2)), call(1, sparse (image)), ...
               call(1, complex (image)), call(1), call(1, image, image), call(1, {image})};
    case "envelopedist"
      volume = rand (12, 10, 6) < 0.05;
      calls = {call(2, volume), call(1, volume), call(0, volume), call(2, false (30, 20)), ...
               call(2, zeros (0, 5)), call(3, volume), call(2, uint16 (volume), "chessboard"), ...
               call(2, volume, "euclidean", [1 2 0.5]), call(1, volume, "quasi-euclidean"), ...
               call(1, volume, "euclidean", [1 2]), call(1, sparse (double (volume(:, :, 1)))), ...
               call(1, complex (double (volume))), call(1), call(1, volume, 3), call(1, {volume})};
  end
end
