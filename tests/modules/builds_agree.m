function builds_agree (mex_dir, oct_dir)
  % builds_agree (MEX_DIR, OCT_DIR)
  %   Makes one table of calls, good and bad, to every module, through the
  %   MEX files of MEX_DIR and then through the oct-files of OCT_DIR (Octave
  %   calls the .oct where both exist), and fails unless both builds give
  %   the same outputs bit for bit (class, size, every bit of every element,
  %   signed zeros and NaN payloads included) or the same error identifier
  %   and message, and the same help text. Prints "builds agree" last.
  % the modules built in both folders, named by their files
  module_dir = mex_dir;
  % the modules built in the folder, named by their files (a new module
  % needs no entry in a list here)
  built = [dir(fullfile (module_dir, "*.oct")); dir(fullfile (module_dir, "*.mex"))];
  [~, names] = cellfun (@fileparts, {built.name}, "UniformOutput", false);
  names = unique (names);
  oct_built = dir (fullfile (oct_dir, "*.oct"));
  [~, oct_names] = cellfun (@fileparts, {oct_built.name}, "UniformOutput", false);
  if (! isequal (names, unique (oct_names)))
    error ("builds_agree:modules", "the two builds hold different modules");
  end
  calls = table_of_calls ();
  [mex_results, mex_help] = run_table (mex_dir, "mex", names, calls);
  [oct_results, oct_help] = run_table (oct_dir, "oct", names, calls);

  for m = 1:numel (names)
    if (! strcmp (mex_help{m}, oct_help{m}))
      error ("builds_agree:help", "help %s differs between the builds", names{m});
    end
  end
  returned = 0;
  for k = 1:numel (calls)
    a = mex_results{k};
    b = oct_results{k};
    if (a.failed != b.failed)
      error ("builds_agree:outcome", "%s: %s in the MEX build, %s in the oct build", ...
             describe (calls{k}), outcome (a), outcome (b));
    end
    if (a.failed)
      if (! strcmp (a.identifier, b.identifier) || ! strcmp (a.message, b.message))
        error ("builds_agree:error", "%s: the MEX build raised\n  %s: %s\nthe oct build\n  %s: %s", ...
               describe (calls{k}), a.identifier, a.message, b.identifier, b.message);
      end
    else
      returned += 1;
      if (numel (a.outputs) != numel (b.outputs))
        error ("builds_agree:outputs", "%s: %d outputs against %d", describe (calls{k}), ...
               numel (a.outputs), numel (b.outputs));
      end
      for j = 1:numel (a.outputs)
        if (! same_bits (a.outputs{j}, b.outputs{j}))
          error ("builds_agree:bits", "%s: output %d differs between the builds", ...
                 describe (calls{k}), j);
        end
      end
    end
  end
  printf ("%d calls (%d returned, %d refused) and %d help texts: the same in both builds\n", ...
          numel (calls), returned, numel (calls) - returned, numel (names));
  printf ("builds agree\n");
end

function [results, help_texts] = run_table (folder, extension, names, calls)
  % Every call of the table through the modules of FOLDER, after checking
  % that Octave takes each module from FOLDER's file with EXTENSION.
  folder = canonicalize_file_name (folder);
  addpath (folder);
  unwind_protect
    for m = 1:numel (names)
      clear (names{m});
      expected = fullfile (folder, [names{m} "." extension]);
      if (! strcmp (which (names{m}), expected))
        error ("builds_agree:which", "Octave calls %s for %s, not %s", which (names{m}), ...
               names{m}, expected);
      end
    end
    help_texts = cellfun (@get_help_text, names, "UniformOutput", false);
    results = cell (size (calls));
    for k = 1:numel (calls)
      c = calls{k};
      f = str2func (c.module);
      r = struct ("failed", false, "outputs", {{}}, "identifier", "", "message", "");
      try
        if (c.outputs == 0)
          f (c.args{:});
          r.outputs = {ans};
        else
          out = cell (1, c.outputs);
          [out{:}] = f (c.args{:});
          r.outputs = out;
        end
      catch err
        r.failed = true;
        r.identifier = err.identifier;
        r.message = err.message;
      end
      results{k} = r;
    end
  unwind_protect_cleanup
    for m = 1:numel (names)
      clear (names{m});
    end
    rmpath (folder);
  end_unwind_protect
end

function yes = same_bits (a, b)
  yes = strcmp (class (a), class (b)) && isequal (size (a), size (b)) ...
        && isreal (a) == isreal (b) && issparse (a) == issparse (b);
  if (yes && isa (a, "double") && isreal (a) && ! issparse (a))
    yes = isequal (typecast (a(:), "uint64"), typecast (b(:), "uint64"));
  elseif (yes)
    yes = isequaln (a, b);
  end
end

function calls = table_of_calls ()
  % Per module: valid calls with every output count up to one too many, the
  % argument list cut short and lengthened, and every argument in turn
  % replaced by each value of a set of wrong classes and shapes, and of
  % values the modules take but the builds read by different routes
  % (ranges, diagonal and permutation matrices, integer and logical
  % scalars, longer arrays, a classdef object).
  p = [2; 5; 0]; c1 = [0; 0; 0]; c2 = [4; 0; 0];
  a = [0; 0; 0]; b = [4; 0; 0]; c = [0; 3; 1];
  [centres, radii, f, g] = sample_slab ();
  slab = [num2cell(centres, 1), num2cell(radii), num2cell(f, 1), num2cell(g, 1)];
  randn ("twister", 7); rand ("twister", 7);
  points = randn (3, 50) * 3;
  points(:, 1:6) = [c1, c2, [2; 0; 0], [NaN; 0; 0], [Inf; 1; 0], [-0; 0; 0]];
  model = [0 0 0; 4 0 0; 0 4 0; 4 4 1]';
  model_radii = [1 0.8 0.6 0.5];
  image = double (rand (23, 17) < 0.08);
  image([3 40 77]) = [NaN Inf 0.5];

  templates = {
    "capsulesnap",  4, {p, c1, c2, 2, 1, 7, 9};
    "capsulesnap",  4, {[2; 0.5; 0], c2, c1, 1, 2, -1, 2^64};
    "capsulesnap",  4, {[2, 0, 0], c1, c2, 2, 1, 7.9, -0.5};
    "capsulesnap",  4, {p, c1, c1, 2, 1, NaN, Inf};
    "capsulegap",   1, {c1, c2, 2, 1, points};
    "capsulegap",   1, {[0; 0], [3; 0], 1, 1, [1.5 1.5 -2; 3 0.5 0]};
    "capsulegap",   1, {zeros(5, 1), ones(5, 1), 1, 2, randn(5, 9)};
    "capsulegap",   1, {c1, c2, 2, 1, zeros(3, 0)};
    "slabfaces",    2, [slab(1:6)];
    "slabfaces",    2, {[0; 0; 0], [4; 0; 0], [0; 4; 0], 1, 2, 0};
    "slabfaces",    2, {c1, c2, [8; 0; 0], 1, 1, 1};
    "slabgap",      1, [slab, {points}];
    "slabgap",      1, [slab, {zeros(3, 0)}];
    "facetsnap",    2, {a, b, c, [1; 1; 2], 1, 2, 3};
    "facetsnap",    2, {a, a, c, [-1; 5; 0], 4.9, -2.7, 2^31 - 1};
    "facetsnap",    2, {a, b, c, [NaN; 0; 0], 1, 2, 3};
    "envelopescan", 2, {image};
    "envelopescan", 2, {zeros(4, 6)};
    "envelopescan", 2, {zeros(0, 5)};
    "envelopescan", 2, {7};
    "envelopedist", 2, {image > 0.5};
    "envelopedist", 2, {uint8(image > 0.5), "cityblock"};
    "envelopedist", 2, {rand(5, 4, 3) > 0.8, "euclidean", [0.5 1 3]};
    "envelopedist", 2, {zeros(4, 6)};
    "envelopedist", 2, {zeros(0, 5, 2)};
    "envelopedist", 1, {image, "quasi-euclidean"};
    "modelsnap",    6, {model, model_radii, [2 1; 4 2], [1; 2; 3], points};
    "modelsnap",    6, {model, model_radii, zeros(2, 0), [1 2; 2 4; 3 3], points(:, 1:7)};
    "modelsnap",    6, {model, model_radii, [1; 2], [], zeros(3, 0)};
    "modeljacobian", 1, {model, model_radii, [1 2 0; 2 0 0; 3 0 0]', [0.2 1 0; 0.3 0 0; 0.5 0 0]', randn(3, 3)};
    "modeljacobian", 1, {model, model_radii, [4 4 0; 1 0 0; 0 0 0]', [NaN 1 0; 0.5 0 0; 0 0 0]', [1 0 -0; 0 0 1; 0 1 0]'};
    "modeljacobian", 1, {model, model_radii, zeros(3, 0), zeros(3, 0), zeros(3, 0)};
    "modeljacobian", 1, {model, model_radii, [1 2 0; 2 0 0; 3 0 0]', [0.2 1 0; 0.3 0 0; 0.5 0 0]', randn(3, 3), [randn(16, 6), [Inf; NaN; zeros(14, 1)]]};
    "modeljacobian", 2, {model, model_radii, [1 2 0; 2 0 0; 3 0 0]', [0.2 1 0; 0.3 0 0; 0.5 0 0]', randn(3, 3), randn(16, 7), [0.5; NaN; -1]}};

  replacements = {sparse(p), complex(p), single(p), int8(p), uint64(p), p > 1, "abc", {p}, ...
                  struct("x", p), @sin, [], zeros(3, 0), zeros(0, 3), zeros(3, 1, 2), ...
                  1:3, (1:4).', eye(3), true, int64(2^62 + 1), uint8(200), single(2.5), ...
                  NaN, -0, 2^31, -2^31 - 1, 1e300, sparse(1), 1i, zeros(1, 0), [1 2], ...
                  rand(2, 2, 2), "", cell(0, 1), p.', [p; 1], ...
                  eye(3)(:, [2 3 1]), 1:0, (3:-1:1).', complex(p, 0), sparse(p > 1), ...
                  containers.Map(), int16(zeros(3, 1, 2)), single(NaN), {}};

  calls = {};
  for t = 1:rows (templates)
    [module, most, args] = templates{t, :};
    for n = 0:most + 1
      calls{end + 1} = call (module, n, args);
    end
    for cut = 0:numel (args) - 1
      calls{end + 1} = call (module, 1, args(1:cut));
    end
    calls{end + 1} = call (module, 1, [args, {p}]);
    if (t > 1 && strcmp (module, templates{t - 1, 1}))
      continue;   % the replacements once per module
    end
    for j = 1:numel (args)
      for r = 1:numel (replacements)
        spoiled = args;
        spoiled{j} = replacements{r};
        calls{end + 1} = call (module, most, spoiled);
      end
    end
  end
end

function c = call (module, outputs, args)
  c = struct ("module", module, "outputs", outputs, "args", {args});
end

function s = outcome (r)
  if (r.failed)
    s = sprintf ("an error (%s: %s)", r.identifier, r.message);
  else
    s = sprintf ("%d outputs", numel (r.outputs));
  end
end

function s = describe (c)
  parts = cellfun (@(v) sprintf ("<%s %s>", strjoin (arrayfun (@num2str, size (v), ...
                                                                "UniformOutput", false), "x"), ...
                                 class (v)), c.args, "UniformOutput", false);
  s = sprintf ("%d outputs of %s(%s)", c.outputs, c.module, strjoin (parts, ", "));
end
