function leak_check (module_dir, modules, call_count, bound_mb)
  % leak_check (MODULE_DIR, MODULES, CALL_COUNT, BOUND_MB)
  %   Calls each module named in the cell MODULES (or "all") CALL_COUNT
  %   times, cycling through valid calls, refused calls and other error
  %   paths, and prints the growth of the process's resident memory between
  %   the end of a warm-up (a tenth of the calls) and the last call. Exits
  %   with status 1 when a module's growth exceeds BOUND_MB (Inf: measure
  %   only, as under valgrind), 0 otherwise; prints "leak check done" last.
  addpath (module_dir);
  addpath (fullfile (fileparts (mfilename ("fullpath")), "..", "calls"));
  if (ischar (modules))
    modules = built_modules (module_dir);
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
    calls = cases (module_calls (name));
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

function calls = cases (entry)
  % The table's valid calls (with every output count), its calls on
  % degenerate input and its refused calls, the argument lists cut short and
  % lengthened, and each argument of a valid call replaced in turn by wrong
  % kinds of values. Arguments are built once, so the loop allocates only
  % what the module and the host do per call.
  wrong = {{1}, @sin, [], 1i, "r", [1 2], zeros(3, 3, 2), int8([2; 5; 0]), NaN, zeros(3, 0)};
  calls = expanded_calls (entry, wrong);
end
