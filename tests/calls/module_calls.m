function entry = module_calls (name)
  % entry = module_calls (NAME)
  %   What the Octave checks know of module NAME (leak, fuzz, both builds,
  %   parallel workers, threads, the worker pool, Ctrl-C, out of memory), as
  %   a struct:
  %     outputs    the most outputs any of its forms returns
  %     valid      rows {most, args}: calls that return, each with up to
  %                MOST outputs; typical and degenerate inputs
  %     refused    argument lists of the right kinds that the module
  %                refuses for their values (an index out of range, a
  %                negative radius, sizes that disagree, spheres without
  %                tangent planes)
  %     sized      @(n) args: a valid call on n points (or pixels, or
  %                voxels), the elements the module shares among its
  %                threads; [] for a module that does not split its work
  %     forms      trailing arguments appended to a sized call, each list a
  %                form of the call that works differently ({{}}: none)
  %     interrupt  [short long]: the n of `sized` whose call lasts a second
  %                or more on one CPU with three threads, and the n for the
  %                long Ctrl-C check; [] for a module too quick to interrupt
  %     interrupted  @(n) {most, args}: the call the Ctrl-C check
  %                interrupts, where it is not the sized call with the
  %                first valid call's outputs ([]: that one)
  %     classes    the classes its outputs may have
  %     sparse     @(args) true when the outputs of that call are sparse
  %     random     @(g) args: a random valid call with planted degeneracies,
  %                drawn with the generators of struct g (fuzz_modules.m)
  %   A module without an entry raises module_calls:unknown: a new module
  %   gets its entry here and every check that reads the table covers it.
  %
  % names = module_calls ()
  %   The modules that have an entry.
  known = {"capsulesnap", "capsulegap", "slabfaces", "slabgap", "facetsnap", ...
           "envelopescan", "envelopedist", "modelsnap", "modeljacobian"};
  if (nargin == 0)
    entry = known;
    return;
  end
  if (! any (strcmp (name, known)))
    error ("module_calls:unknown", ...
           "module %s has no entry in the table of calls %s: add one", ...
           name, [mfilename("fullpath") ".m"]);
  end
  % fixed inputs, the same every time, without disturbing the caller's
  % random numbers
  saved = {rand("state"), randn("state")};
  unwind_protect
    rand ("twister", 7); randn ("twister", 7);
    entry = make_entry (name);
  unwind_protect_cleanup
    rand ("state", saved{1}); randn ("state", saved{2});
  end_unwind_protect
  entry.name = name;
end

function e = make_entry (name)
  e = struct ("outputs", 1, "valid", {{}}, "refused", {{}}, "sized", [], "forms", {{{}}}, ...
              "interrupt", [], "interrupted", [], ...
              "classes", {{"double"}}, "sparse", @(args) false, "random", []);
  p = [2; 5; 0]; c1 = [0; 0; 0]; c2 = [4; 0; 0];
  % points at the centres, on the axis, NaN, Inf, a signed zero
  points = randn (3, 50) * 3;
  points(:, 1:6) = [c1, c2, [2; 0; 0], [NaN; 0; 0], [Inf; 1; 0], [-0; 0; 0]];
  switch (name)
    case "capsulesnap"
      e.outputs = 4;
      e.valid = {4, {p, c1, c2, 2, 1, 7, 9};
                 4, {[2; 0.5; 0], c2, c1, 1, 2, -1, 2^64};
                 4, {[2, 0, 0], c1, c2, 2, 1, 7.9, -0.5};
                 4, {p', c1, c2, 2, 1, 7, 9};
                 4, {[2; 0; 0], c1, c2, 2, 1, -1, 2^64};
                 4, {p, c1, c1, 2, 1, NaN, Inf}};
      e.random = @random_capsulesnap;
    case "capsulegap"
      e.valid = {1, {c1, c2, 2, 1, points};
                 1, {[0; 0], [3; 0], 1, 1, [1.5 1.5 -2; 3 0.5 0]};
                 1, {zeros(5, 1), ones(5, 1), 1, 2, randn(5, 9)};
                 1, {c1, c2, 2, 1, zeros(3, 0)};
                 1, {c1, c1, 2, 1, points}};
      e.refused = {{c1, [1; 2], 2, 1, points}, {c1, c2, 2, 1, randn(2, 7)}};
      e.sized = @(n) {[0; 0; 0], [4; 1; 0], 2, 1, cloud(n)};
      e.interrupt = [60e6 100e6];
      e.random = @random_capsulegap;
    case "slabfaces"
      [centres, radii] = sample_slab ();
      slab = [num2cell(centres, 1), num2cell(radii)];
      e.outputs = 2;
      e.valid = {2, slab;
                 2, {[0; 0; 0], [4; 0; 0], [0; 4; 0], 1, 2, 0};
                 2, {[0; 0; 0], [1; 0; 0], [0; 1; 0], 1, 1, 1}};
      % collinear centres, a repeated sphere: no tangent planes
      e.refused = {{c1, c2, [8; 0; 0], 1, 1, 1}, [slab(1), slab(1), slab(3:6)], [slab(1:5), {-1}]};
      e.random = @random_slabfaces;
    case "slabgap"
      e.valid = {1, [slab_arguments(), {points}];
                 1, [slab_arguments(), {points(:, 1:3)}];
                 1, [slab_arguments(), {zeros(3, 0)}]};
      e.sized = @(n) [slab_arguments(), {cloud(n)}];
      e.interrupt = [16e6 100e6];
      e.random = @random_slabgap;
    case "facetsnap"
      a = [0; 0; 0]; b = [4; 0; 0]; c = [0; 3; 1];
      e.outputs = 2;
      e.valid = {2, {a, b, c, [1; 1; 2], 1, 2, 3};
                 2, {a, a, c, [-1; 5; 0], 4.9, -2.7, 2^31 - 1};
                 2, {a, a, [0; 3; 0], [-1; 5; 0], 1, 2, 3};
                 2, {a, b, c, [NaN; 0; 0], 1, 2, 3};
                 2, {a, b, [0; 3; 0], [9; 9; 9], 1, 2, 3}};
      e.refused = {{a, b, c, p, NaN, 2, 3}, {a, b, c, p, 2^31, 2, 3}};
      e.random = @random_facetsnap;
    case "envelopescan"
      image = double (rand (23, 17) < 0.08);
      image([3 40 77]) = [NaN Inf 0.5];
      e.outputs = 2;
      e.valid = {2, {image};
                 2, {double(rand (64, 48) < 0.05)};
                 2, {zeros(4, 6)};
                 2, {zeros(30, 20)};
                 2, {zeros(0, 5)};
                 2, {7}};
      e.refused = {{image > 0}, {zeros(3, 3, 2)}};
      e.sized = @(n) {double(scattered (n, 2))};
      e.interrupt = [49e6 400e6];
      e.random = @random_envelopescan;
    case "envelopedist"
      image = double (rand (23, 17) < 0.08);
      image([3 40 77]) = [NaN Inf 0.5];
      volume = rand (12, 10, 6) < 0.05;
      e.outputs = 2;
      e.valid = {2, {image > 0.5};
                 2, {uint8(image > 0.5), "cityblock"};
                 2, {rand(5, 4, 3) > 0.8, "euclidean", [0.5 1 3]};
                 2, {zeros(4, 6)};
                 2, {zeros(0, 5, 2)};
                 2, {false(30, 20)};
                 2, {zeros(0, 5)};
                 2, {volume};
                 2, {uint16(volume), "chessboard"};
                 2, {volume, "euclidean", [1 2 0.5]}};
      e.refused = {{image, "quasi-euclidean"}, {volume, "euclidean", [1 2]}, {volume, 3}, ...
                   {volume, "nearest"}, {complex(double (volume))}};
      e.sized = @(n) {scattered(n, 3)};
      % with a spacing, scratch twice the distances' size comes first
      e.forms = {{}, {"euclidean", [1 2 3]}};
      e.interrupt = [64e6 216e6];
      e.classes = {"single", "uint32", "uint64"};
      e.random = @random_envelopedist;
    case "modelsnap"
      model = [0 0 0; 4 0 0; 0 4 0; 4 4 1]';
      model_radii = [1 0.8 0.6 0.5];
      C = [model, [2; 0; 0]]; R = [model_radii 0.1];
      e.outputs = 6;
      e.valid = {6, {model, model_radii, [2 1; 4 2], [1; 2; 3], points};
                 6, {model, model_radii, zeros(2, 0), [1 2; 2 4; 3 3], points(:, 1:7)};
                 6, {model, model_radii, [1; 2], [], zeros(3, 0)};
                 6, {C, R, [2 4; 1 4]', [1; 2; 5], points};
                 6, {C, R, [], [1; 2; 3], points}};
      e.refused = {{C, R, [2 4; 1 4]', [1; 1; 1], points}, {C, R, [1; 6], [1; 2; 3], points}, {C, -R, [2 4; 1 4]', [1; 2; 3], points}, ...
                   {C, R, [2 4; 1 4]', [1; 2; 3], points(1:2, :)}};
      e.sized = @sized_modelsnap;
      e.interrupt = [4e6 30e6];
      e.random = @random_modelsnap;
    case "modeljacobian"
      S = 6; N = 300;
      C = randn (3, S); R = rand (1, S);
      k = randi ([0 S], 3, N); w = rand (3, N); n = randn (3, N);
      m = model_arguments ();
      e.outputs = 2;
      e.valid = {1, {C, R, k, w, n};
                 1, {C, R, k(:, 1:5), w(:, 1:5), n(:, 1:5)};
                 1, [m, {[1 2 0; 2 0 0; 3 0 0]', [0.2 1 0; 0.3 0 0; 0.5 0 0]', randn(3, 3)}];
                 1, [m, {[4 4 0; 1 0 0; 0 0 0]', [NaN 1 0; 0.5 0 0; 0 0 0]', [1 0 -0; 0 0 1; 0 1 0]'}];
                 1, [m, {zeros(3, 0), zeros(3, 0), zeros(3, 0)}];
                 1, [m, {[1 2 0; 2 0 0; 3 0 0]', [0.2 1 0; 0.3 0 0; 0.5 0 0]', randn(3, 3), ...
                         [randn(16, 6), [Inf; NaN; zeros(14, 1)]]}];
                 2, [m, {[1 2 0; 2 0 0; 3 0 0]', [0.2 1 0; 0.3 0 0; 0.5 0 0]', randn(3, 3), ...
                         randn(16, 7), [0.5; NaN; -1]}];
                 1, {C, R, k, w, n, randn(4 * S, 7)};
                 2, {C, R, k, w, n, randn(4 * S, 7), randn(N, 1)}};
      e.refused = {{C, R, [k(:, 1:N - 1), [S + 1; 0; 0]], w, n}, {C, R, k, w, n(:, 1:2)}, ...
                   {C, R, k, w, n, randn(4 * S - 1, 7)}, ...
                   {C, R, k, w, n, randn(4 * S, 7), randn(N - 1, 1)}};
      e.sized = @sized_modeljacobian;
      % Ctrl-C stops the normal equations of a fit over every sphere
      % parameter (G the identity: seconds of work in small chunks). The
      % sparse J of a long call is not interrupted: most of its time is
      % Octave's zero-filling of the sparse arrays at their making, which
      % no signal stops.
      e.interrupt = [1e6 1e7];
      e.interrupted = @interrupted_modeljacobian;
      e.sparse = @(args) numel (args) == 5;
      e.random = @random_modeljacobian;
  end
end

% ---------------------------------------------------------------------------
% Inputs

function args = slab_arguments ()
  % three spheres and their two tangent triangles, as slabgap takes them
  [centres, radii, f, g] = sample_slab ();
  args = [num2cell(centres, 1), num2cell(radii), num2cell(f, 1), num2cell(g, 1)];
end

function args = model_arguments ()
  args = {[0 0 0; 4 0 0; 0 4 0; 4 4 1]', [1 0.8 0.6 0.5]};
end

function P = cloud (n)
  % n points in [-3, 3]^3; above 10^6 a block of 10^6 repeated (quick to
  % make on one CPU for the long calls)
  P = 6 * rand (3, min (n, 1e6)) - 3;
  if (n > 1e6)
    P = repmat (P, 1, ceil (n / 1e6));
    if (columns (P) > n)
      P = P(:, 1:n);
    end
  end
end

function X = scattered (n, dims)
  % a logical array of about n elements, square (dims 2) or cubic (dims 3),
  % about 1% of them true; a large one repeats a block of the last axis
  % (quick to make on one CPU for the long calls)
  side = round (n ^ (1 / dims));
  block = min (side, max (1, round (1e6 / side ^ (dims - 1))));
  X = rand ([side * ones(1, dims - 1), block]) < 0.01;
  if (block < side)
    X = repmat (X, [ones(1, dims - 1), ceil(side / block)]);
    X = reshape (X(1:side ^ dims), side * ones (1, dims));
  end
end

function args = sized_modelsnap (n)
  % the example hand, points about its surface
  persistent hand;
  if (isempty (hand))
    addpath (fullfile (fileparts (mfilename ("fullpath")), "..", "fixtures"));
    hand = cell (1, 4);
    [hand{:}] = hand_model ();
  end
  P = cloud (n) .* [16 / 6; 34 / 6; 1] + [1; 0; 0];
  args = [hand, {P}];
end

function args = sized_modeljacobian (n)
  % 40 spheres, n points with three features each, a few weights zero
  S = 40;
  k = randi ([0 S], 3, n); w = rand (3, n); w(rand (3, n) < 0.05) = 0;
  args = {randn(3, S), rand(1, S), k, w, randn(3, n)};
end

function call = interrupted_modeljacobian (n)
  % [H, g] of the sized call with every one of the 4 x 40 sphere parameters
  args = sized_modeljacobian (n);
  call = {2, [args, {eye(4 * numel (args{2})), randn(n, 1)}]};
end

% ---------------------------------------------------------------------------
% Random calls for the fuzzer: valid arguments with planted degeneracies
% (coincident centres, a sphere inside the other, points at a centre or on
% an axis, extreme values), drawn with the fuzzer's generators g.

function args = random_capsulesnap (g)
  c1 = g.column3 (); c2 = g.column3 ();
  if (rand () < 0.1) c2 = c1; end
  p = g.column3 ();
  if (rand () < 0.15) p = c1 + rand () * (c2 - c1); end
  args = {g.shaped(p), g.shaped(c1), g.shaped(c2), g.radius(), g.radius(), g.index(), g.index()};
end

function args = random_capsulegap (g)
  dims = [0 1 2 3 3 3 3 4 5 9];
  d = dims(g.draw (numel (dims)));
  c1 = randn (d, 1) * g.scale (); c2 = randn (d, 1) * g.scale ();
  if (rand () < 0.1) c2 = c1; end
  points = randn (d, g.point_count ()) * g.scale ();
  if (rand () < 0.2 && columns (points) > 0)
    points(:, 1) = c1 + rand () * (c2 - c1);
  end
  points = g.plant_specials (points);
  args = {c1, c2, g.radius(), g.radius(), points};
end

function args = random_modelsnap (g)
  S = g.draw ([1 8]);
  C = randn (3, S) * g.scale ();
  R = abs (randn (1, S));
  E = g.draw ([1 S], 2, g.draw ([0 4]));
  T = g.draw ([1 S], 3, g.draw ([0 3]));
  if (rand () < 0.1) R(1) = -R(1); end
  if (rand () < 0.1 && ! isempty (E)) E(1) = 0.5; end
  points = g.plant_specials (randn (3, g.point_count ()) * g.scale ());
  args = {C, R, E, T, points};
end

function args = random_modeljacobian (g)
  S = g.draw ([0 8]); N = g.point_count ();
  k = g.draw ([0 S], 3, N);
  if (rand () < 0.1 && N > 0) k(1) = g.plant_specials (k(1) + 0.5); end
  args = {randn(3, S), rand(1, S), k, g.plant_specials(rand (3, N)), ...
          g.plant_specials(randn (3, N) * g.scale ())};
  if (rand () < 0.4)  # the chained form
    args{end + 1} = g.plant_specials (randn (4 * S + (rand () < 0.1), g.draw ([0 9])));
    if (rand () < 0.5)  # its normal equations
      args{end + 1} = g.plant_specials (randn (N + (rand () < 0.1), 1));
    end
  end
end

function args = random_slabfaces (g)
  c = {g.column3(), g.column3(), g.column3()};
  if (rand () < 0.1) c{2} = c{1}; end
  if (rand () < 0.1) c{3} = c{1} + rand () * (c{2} - c{1}); end  # collinear
  args = {g.shaped(c{1}), g.shaped(c{2}), g.shaped(c{3}), g.radius(), g.radius(), g.radius()};
end

function args = random_slabgap (g)
  args = cell (1, 13);
  for j = [1:3 7:12]
    args{j} = g.shaped (g.column3 ());
  end
  for j = 4:6
    args{j} = g.radius ();
  end
  if (rand() < 0.1) args{2} = args{1}; end
  points = g.plant_specials (randn (3, g.point_count ()) * g.scale ());
  args{13} = points;
end

function args = random_facetsnap (g)
  a = g.column3 (); b = g.column3 (); c = g.column3 ();
  t = rand ();
  if (t < 0.1)
    b = a;
  elseif (t < 0.2)
    c = a + rand () * (b - a);
  end
  args = {g.shaped(a), g.shaped(b), g.shaped(c), g.shaped(g.column3()), g.index(), g.index(), ...
          g.index()};
end

function args = random_envelopescan (g)
  args = {g.image()};
end

function args = random_envelopedist (g)
  methods = {"euclidean", "cityblock", "chessboard"};
  args = {g.image() >= 0.5, methods{g.draw(3)}};
end
