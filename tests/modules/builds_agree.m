function builds_agree (mex_dir, oct_dir)
  % builds_agree (MEX_DIR, OCT_DIR)
  %   Makes one table of calls, good and bad, to every module, through the
  %   MEX files of MEX_DIR and then through the oct-files of OCT_DIR (Octave
  %   calls the .oct where both exist), and fails unless both builds give
  %   the same outputs bit for bit (class, size, every bit of every element,
  %   signed zeros and NaN payloads included) or the same error identifier
  %   and message, and the same help text. Prints "builds agree" last.
  addpath (fullfile (fileparts (mfilename ("fullpath")), "..", "calls"));
  names = built_modules (mex_dir);
  if (! isequal (names, built_modules (oct_dir, {"oct"})))
    error ("builds_agree:modules", "the two builds hold different modules");
  end
  calls = table_of_calls (names);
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

function calls = table_of_calls (names)
  % Per module, the table's calls (module_calls): valid and refused calls
  % with every output count up to one too many, the argument list cut short
  % and lengthened, and every argument of the first valid call in turn
  % replaced by each value of a set of wrong classes and shapes, and of
  % values the modules take but the builds read by different routes
  % (ranges, diagonal and permutation matrices, integer and logical
  % scalars, longer arrays, a classdef object).
  p = [2; 5; 0];
  replacements = {sparse(p), complex(p), single(p), int8(p), uint64(p), p > 1, "abc", {p}, ...
                  struct("x", p), @sin, [], zeros(3, 0), zeros(0, 3), zeros(3, 1, 2), ...
                  1:3, (1:4).', eye(3), true, int64(2^62 + 1), uint8(200), single(2.5), ...
                  NaN, -0, 2^31, -2^31 - 1, 1e300, sparse(1), 1i, zeros(1, 0), [1 2], ...
                  rand(2, 2, 2), "", cell(0, 1), p.', [p; 1], ...
                  eye(3)(:, [2 3 1]), 1:0, (3:-1:1).', complex(p, 0), sparse(p > 1), ...
                  containers.Map(), int16(zeros(3, 1, 2)), single(NaN), {}};
  calls = {};
  for m = 1:numel (names)
    calls = [calls, expanded_calls(module_calls (names{m}), replacements)];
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
