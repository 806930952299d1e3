function parallel_workers (module_dir)
  % Each module built in MODULE_DIR on the calls of the table of calls
  % (module_calls: its valid calls, and for a module that shares its work
  % among threads eight calls of 60000 points, pixels or voxels each), first
  % in this process, then spread over worker processes with parcellfun
  % (only anonymous functions cross to the workers), the results bit for bit
  % the same (compared by digests of their bits, output_digest): the
  % modules keep no state between calls, so where a call runs cannot change
  % its result. The calls in this process come first and use
  % threads, and so do the workers' calls: workers forked after threaded
  % calls must work. Prints "parallel workers test done" last.
  pkg load parallel
  addpath (module_dir);
  addpath (fullfile (fileparts (mfilename ("fullpath")), "..", "calls"));
  workers = max (2, min (4, nproc ()));
  rand ("twister", 11); randn ("twister", 11);
  unsetenv ("HULLKIT_NUM_THREADS");  % every CPU, here and in the workers
  checked = 0;
  for name = built_modules (module_dir)
    entry = module_calls (name{1});
    most = [entry.valid{:, 1}];
    args = entry.valid(:, 2)';
    if (! isempty (entry.sized))
      for k = 1:8
        args{end + 1} = [entry.sized(60000), entry.forms{mod(k, numel (entry.forms)) + 1}];
        most(end + 1) = entry.valid{1, 1};
      end
    end
    % each call several times, so that every worker makes calls of each kind
    args = repmat (args, 1, 4);
    most = num2cell (repmat (most, 1, 4));
    run = @(a, n) output_digest (call_outputs (name{1}, n, a));
    serial = cellfun (run, args, most, "UniformOutput", false);
    parallel = parcellfun (workers, run, args, most, "UniformOutput", false, "VerboseLevel", 0);
    if (! isequal (parallel, serial))
      error ("parallel_workers:differ", "%s: the workers' results differ from the serial ones", ...
             name{1});
    end
    printf ("%s: same results in the workers (%d calls)\n", name{1}, numel (args));
    checked += 1;
  end
  printf ("%d modules gave the serial results in %d workers\n", checked, workers);
  printf ("parallel workers test done\n");
end
