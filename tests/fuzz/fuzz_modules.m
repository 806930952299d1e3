function fuzz_modules (seed, call_count, module_dir, trace_file, replay_call)
  % fuzz_modules (SEED, CALL_COUNT, MODULE_DIR, TRACE_FILE)
  %   Makes CALL_COUNT random calls to the hullkit modules found in
  %   MODULE_DIR, generated from SEED alone. Before each call its
  %   description overwrites TRACE_FILE, so a call that takes the process
  %   down can be read there afterwards. A call may return or raise an error;
  %   an error raised as "<module>:internal" (an exception the gateway did
  %   not expect) is counted as a fault. Prints one summary line per module,
  %   then "batch done" as the very last line when the batch got through.
  %
  % fuzz_modules (SEED, CALL_COUNT, MODULE_DIR, TRACE_FILE, K)
  %   Replays call K of the same batch: generates calls 1 .. K - 1 without
  %   running them, then prints call K's arguments in full and runs it.
  if (nargin < 5)
    replay_call = 0;
  end
  addpath (module_dir);
  addpath (fullfile (fileparts (mfilename ("fullpath")), "..", "calls"));
  names = built_modules (module_dir);
  if (isempty (names))
    printf ("no module built; nothing to fuzz\nbatch done\n");
    return;
  end
  modules = 1:numel (names);
  entries = cellfun (@module_calls, names, "UniformOutput", false);
  entries = [entries{:}];
  handles = cellfun (@str2func, names, "UniformOutput", false);

  % Every random draw comes from this one generator; the modules draw none.
  rand ("twister", seed);
  randn ("twister", seed);

  fields = {"returned", "refused", "other_error", "internal"};
  tally = zeros (numel (names), numel (fields));
  trace = fopen (trace_file, "w");
  if (trace < 0)
    error ("fuzz_modules: cannot write %s", trace_file);
  end
  last = call_count;
  if (replay_call > 0)
    last = replay_call;
  end
  faults = 0;
  for k = 1:last
    m = modules(draw (numel (modules)));
    [args, output_count, kind] = make_call(entries(m));
    if (replay_call > 0 && k < replay_call)
      continue;
    end
    what = sprintf ("seed %d call %d (%s): %s%s", seed, k, kind, ...
                    output_list(output_count), describe_call(names{m}, args));
    frewind (trace);
    fprintf (trace, "%-4000s\n", what);
    fflush (trace);
    if (replay_call > 0)
      printf ("%s\narguments:\n", what);
      for j = 1:numel (args)
        printf ("  argument %d:\n", j);
        disp(args{j});
      end
    end
    try
      if (output_count == 0)
        handles{m} (args{:});
      else
        out = cell (1, output_count);
        [out{:}] = handles{m} (args{:});
        % real arrays of the classes the table names, sparse where it
        % says so (modeljacobian without a chain)
        sparse_output = entries(m).sparse (args);
        classes = entries(m).classes;
        for j = find (! (cellfun (@(x) any (strcmp (class (x), classes)), out)
                         & cellfun ("isreal", out) & cellfun ("issparse", out) == sparse_output))
          % An output the module did not set stays undefined; the host
          % refuses to assign it to a name ("element number j undefined").
          if (numel ({out{j}}) == 0)
            error ("fuzz:undefinedOutput", "element number %d undefined in return list", j);
          end
          error ("fuzz:badOutput", "output %d is a %s array", j, class (out{j}));
        end
      end
      tally(m, 1) += 1;
    catch err
      if (strcmp(err.identifier, [names{m} ":internal"]) ...
          || strcmp (err.identifier, "fuzz:badOutput"))
        tally(m, 4) += 1;
        faults += 1;
        printf ("FAULT %s\n  -> %s: %s\n", what, err.identifier, err.message);
      elseif (strncmp(err.identifier, [names{m} ":"], numel(names{m}) + 1))
        tally(m, 2) += 1;
      else
        tally(m, 3) += 1;
      end
      if (replay_call > 0)
        printf ("raised %s: %s\n", err.identifier, err.message);
      end
    end
  end
  fclose (trace);
  for m = modules
    printf ("fuzz summary %s seed %d: calls %d returned %d refused %d other_error %d internal %d\n", ...
            names{m}, seed, sum(tally(m, :)), tally(m, 1), tally(m, 2), tally(m, 3), tally(m, 4));
  end
  if (faults > 0)
    exit (1);
  end
  printf ("batch done\n");
end

% ---------------------------------------------------------------------------
% Calls

function [args, output_count, kind] = make_call(entry)
  % One call: a wholly random argument list (a fifth of the calls), a valid
  % call from the module's template, or a template call with one thing
  % spoiled (an argument replaced, the list cut short or lengthened). The
  % template is the table's random call (module_calls), drawn with the
  % generators below.
  r = rand ();
  if (r < 0.2)
    kind = "random";
    args = cell(1, draw([0 15]));
    for j = 1:numel (args)
      args{j} = random_value();
    end
    output_count = draw([0 6]);
    return;
  end
  args = entry.random (generators ());
  output_count = draw([0 entry.outputs]);
  if (r < 0.45)
    kind = "valid";
    return;
  end
  kind = "spoiled";
  s = rand ();
  if (s < 0.6 && ! isempty (args))
    j = draw (numel (args));
    args{j} = random_value();
    kind = sprintf ("spoiled argument %d", j);
  elseif (s < 0.75)
    args = args(1:draw([0 numel(args)]));
    kind = "cut short";
  elseif (s < 0.9)
    while (numel (args) < 15 && rand () < 0.7)
      args{end + 1} = random_value();
    end
    kind = "lengthened";
  else
    output_count = draw([0 6]);
    kind = "output count";
  end
end

function g = generators ()
  g = struct ("draw", @draw, "scale", @scale, "point_count", @point_count, "column3", @column3, ...
              "plant_specials", @plant_specials, "shaped", @shaped, "radius", @radius, ...
              "index", @index, "image", @image);
end

function x = scale ()
  scales = [1 1 1 10 1e-3 1e6 1e150 1e-300];
  x = scales(draw (numel (scales)));
end

function n = point_count ()
  counts = [0 1 1 2 3 5 17 100 1000];
  n = counts(draw (numel (counts)));
end

function p = column3 ()
  p = plant_specials (randn (3, 1) * scale ());
end

function x = plant_specials (x)
  % Replaces a few elements with NaN, infinities, signed zeros or extremes.
  if (rand () < 0.15 && numel (x) > 0)
    specials = [NaN Inf -Inf 0 -0 realmax -realmax realmin 1e300 -1e-300];
    k = draw (numel (x), 1, draw (min (3, numel (x))));
    x(k) = specials(draw (numel (specials), 1, numel (k)));
  end
end

function x = shaped (p)
  % A 3-vector as a column, a row, or the start of a longer array.
  r = rand ();
  if (r < 0.6)
    x = p;
  elseif (r < 0.8)
    x = p.';
  elseif (r < 0.9)
    x = [p; randn(draw(4), 1)];
  else
    x = [p, randn(3, 1)];
  end
end

function r = radius ()
  t = rand ();
  if (t < 0.75)
    r = rand () * 3;
  elseif (t < 0.85)
    specials = [0 -1 NaN Inf -Inf 1e300 realmin];
    r = specials(draw (numel (specials)));
  elseif (t < 0.9)
    r = int8(draw([0 5]));
  elseif (t < 0.95)
    r = true;
  else
    r = rand (1, 3);   % a longer array: its first element counts
  end
end

function i = index ()
  t = rand ();
  if (t < 0.6)
    i = draw([0 1000]);
  elseif (t < 0.9)
    specials = [-1 -0.5 4.9 -2.7 2^31 2^31-1 -2^31 -2^31-1 2^53 2^63 2^64 1e300 Inf -Inf NaN];
    i = specials(draw (numel (specials)));
  else
    types = {"int8", "uint8", "int32", "uint64", "int64", "single", "logical"};
    i = cast(draw([0 100]), types{draw(numel(types))});
  end
end

function img = image ()
  t = rand ();
  if (t < 0.8)
    sizes = [0 1 1 2 3 5 8 13 40];
    m = sizes(draw (numel (sizes))); n = sizes(draw (numel (sizes)));
  elseif (t < 0.97)
    m = draw (200); n = draw (200);
  elseif (t < 0.985)
    m = 1; n = 60000;
  else
    m = 60000; n = 1;
  end
  density = rand () ^ 3;
  img = double (rand (m, n) < density);
  if (rand () < 0.3 && numel (img) > 0)
    specials = [NaN Inf -Inf 0.5 0.5 - eps(0.5) -1 1e300];
    k = draw (numel (img), 1, draw (min (4, numel (img))));
    img(k) = specials(draw (numel (specials), 1, numel (k)));
  end
end

% ---------------------------------------------------------------------------
% Arbitrary values of every class and shape

function v = random_value ()
  switch (draw (17))
    case 1
      v = special_scalar ();
    case 2
      v = random_numbers(draw([0 6]), 1);
    case 3
      v = random_numbers(1, draw([0 6]));
    case 4
      v = random_numbers(draw([0 5]), draw([0 5]));
    case 5
      dims = {[2 2 2], [3 1 2], [1 3 0 2], [1 1 3], [3 1 1 1 2]};
      v = random_numbers(dims{draw(numel(dims))});
    case 6
      v = single(random_numbers(draw([0 4]), draw([1 4])));
    case 7
      types = {"int8", "uint8", "int16", "uint16", "int32", "uint32", "int64", "uint64"};
      type = types{draw(numel(types))};
      extremes = double([intmin(type) intmax(type)]);
      x = [draw([-300 300], 1, draw([0 5])), extremes];
      v = cast(x(randperm(numel(x), draw([0 numel(x)]))), type);
      if (rand () < 0.5) v = v.'; end
    case 8
      v = rand(draw([0 4]), draw([0 4])) < 0.5;
    case 9
      strings = {"", "abc", "x", char(zeros(3, 0)), ["ab"; "cd"; "ef"], char(draw([0 255], 1, 5))};
      v = strings{draw(numel(strings))};
    case 10
      cells = {{}, cell(3, 1), {1, 2, 3}, {[1; 2; 3]}, {{1}}, cell(0, 3)};
      v = cells{draw(numel(cells))};
    case 11
      structs = {struct(), struct("a", {}), struct("x", [1; 2; 3]), struct("a", {1, 2, 3})};
      v = structs{draw(numel(structs))};
    case 12
      handles = {@sin, @(x) x + 1, @capsulegap};
      v = handles{draw(numel(handles))};
    case 13
      sparses = {sparse(rand(3, 1)), sparse(3, 3), speye(3), sparse(3, 0), sparse([1; 0; 2]), ...
                 sparse(rand(3, 1) < 0.5), sparse([1+2i; 0; 3]), sparse(1, 1, 5)};
      v = sparses{draw(numel(sparses))};
    case 14
      v = complex(random_numbers(draw([1 4]), 1), random_numbers(1, 1));
      if (rand () < 0.3) v = complex (1, 0); end
      if (rand () < 0.3) v = single (v); end
    case 15
      empties = {[], zeros(0, 3), zeros(3, 0), zeros(1, 0), zeros(0, 1), single([]), ...
                 int8([]), false(0, 0), zeros(3, 0, 2), zeros(0, 0, 3)};
      v = empties{draw(numel(empties))};
    case 16
      long = [1000 3000 100000];
      n = long(draw (numel (long)));
      if (rand () < 0.5) v = randn (n, 1); else v = randn (3, ceil (n / 3)); end
    case 17
      specials = {NaN(3, 1), Inf(3, 4), -Inf(1, 3), realmax * ones(3, 1), [NaN; 1; Inf], ...
                  NaN(3, 0), 1:3, (1:3).'};
      v = specials{draw(numel(specials))};
  end
end

function x = special_scalar ()
  specials = [0 -0 1 -1 NaN Inf -Inf realmax -realmax realmin eps 2^31 -2^31-1 2^53 2^63 2^64 4.9 -2.7];
  if (rand () < 0.5)
    x = specials(draw (numel (specials)));
  else
    x = randn() * 10 ^ draw([-5 5]);
  end
end

function x = random_numbers (varargin)
  x = plant_specials(randn(varargin{:}) * scale());
end

% ---------------------------------------------------------------------------
% Descriptions for the trace file

function s = output_list (output_count)
  if (output_count == 0)
    s = "";
  else
    s = sprintf ("o%d, ", 1:output_count);
    s = ["[" s(1:end-2) "] = "];
  end
end

function s = describe_call (name, args)
  s = [name "("];
  for j = 1:numel (args)
    if (j > 1) s = [s ", "]; end
    s = [s describe_value(args{j})];
  end
  s = [s ")"];
end

function s = describe_value (v)
  dims = sprintf ("%dx", size (v));
  kind = class (v);
  if (issparse (v)) kind = ["sparse " kind]; end
  if ((isnumeric (v) || islogical (v)) && ! isreal (v)) kind = ["complex " kind]; end
  s = ["<" dims(1:end-1) " " kind];
  if ((isnumeric (v) || islogical (v)) && numel (v) > 0 && numel (v) <= 12)
    s = [s " [" sprintf("%.17g ", full (double (real (v(:).')))) "]"];
  elseif (ischar (v) && numel (v) <= 12)
    s = [s " '" v(:).' "'"];
  elseif (isa (v, "function_handle"))
    s = [s " " func2str(v)];
  end
  s = [s ">"];
end

% draw (N): a random integer from 1 to N; draw ([A B]): from A to B;
% draw (N, R, C): an R x C array of them. A lean randi.
function x = draw (range, varargin)
  if (isscalar (range))
    lo = 1; hi = range;
  else
    lo = range(1); hi = range(2);
  end
  if (isempty (varargin))
    x = lo + floor (rand () * (hi - lo + 1));
  else
    x = lo + floor (rand (varargin{:}) * (hi - lo + 1));
  end
end
