function pool_lifetime (module_dir)
  % The threaded modules' worker threads through a session: they appear
  % with the first threaded call and stay for the next, use no CPU while
  % the session is idle, are absent from a forked child (which starts its
  % own, gives the same bits and exits cleanly), and go with the module:
  % after `clear functions` and `clear all` no module file is mapped any
  % more and no worker thread is left; the modules load again and give the
  % same bits. Last, threaded calls and then `exit` while the workers spin.
  % Prints "pool lifetime test done" just before that exit.
  addpath (module_dir);
  addpath (fullfile (fileparts (mfilename ("fullpath")), "..", "calls"));
  setenv ("HULLKIT_NUM_THREADS", "4");
  % the modules that share their work among threads (module_calls)
  modules = {};
  for name = built_modules (module_dir)
    if (! isempty (module_calls (name{1}).sized))
      modules{end + 1} = name{1};
    end
  end
  baseline = numel (task_ids ());
  want = call_all (modules);
  pause (0.05);  # workers start each other: some may start after the call
  after = numel (task_ids ());
  if (after <= baseline || after > baseline + 3 * numel (modules))
    error ("pool_lifetime:threads", "%d threads before the calls, %d after", baseline, after);
  endif
  same (call_all (modules), want, "the second round of calls");
  if (numel (task_ids ()) != after)
    error ("pool_lifetime:kept", "the second round started threads (%d, then %d)", after, ...
           numel (task_ids ()));
  endif
  printf ("%d worker threads for %d modules, kept between calls\n", after - baseline, numel (modules));

  % Idle: well past the workers' spin, 0.3 s of no CPU in any other thread
  % (a clock tick is 10 ms; each module's spinning workers would take ~25).
  pause (0.05);
  ticks = others_ticks ();
  pause (0.3);
  used = others_ticks () - ticks;
  if (used > 3)
    error ("pool_lifetime:idle", "idle workers used %d clock ticks in 0.3 s", used);
  endif
  printf ("idle: %d clock ticks in 0.3 s\n", used);

  % A child forked right after threaded calls, while the workers spin.
  call_all (modules);
  pid = fork ();
  if (pid == 0)
    status = 1;
    try
      fresh = numel (task_ids ()) == 1;
      status = 2 * ! fresh + 4 * ! isequaln (call_all (modules), want);
    end_try_catch
    exit (status);
  endif
  [~, status] = waitpid (pid);
  if (! WIFEXITED (status) || WEXITSTATUS (status) != 0)
    error ("pool_lifetime:fork", "the forked child failed (status %d)", status);
  endif
  printf ("forked child: no inherited threads, same bits, clean exit\n");

  for clearing = {"clear functions", "clear all"}
    clear_in_own_scope (clearing{1});
    maps = fileread ("/proc/self/maps");
    for m = modules
      if (! isempty (strfind (maps, fullfile (module_dir, m{1}))))
        error ("pool_lifetime:loaded", "%s: %s is still loaded", clearing{1}, m{1});
      endif
    endfor
    left = numel (task_ids ());
    if (left != baseline)
      error ("pool_lifetime:left", "%s: %d threads, %d before the calls", clearing{1}, left, baseline);
    endif
    same (call_all (modules), want, ["the calls after " clearing{1}]);
    printf ("%s: modules unloaded, their threads gone, loaded again\n", clearing{1});
  endfor

  call_all (modules);
  printf ("pool lifetime test done\n");
  exit (0);
end

function outputs = call_all (modules)
  % One call of each threaded module on inputs of many chunks (200000
  % points, pixels or voxels); the same inputs every time.
  rand ("twister", 5); randn ("twister", 5);
  outputs = cell (size (modules));
  for m = 1:numel (modules)
    entry = module_calls (modules{m});
    args = entry.sized (200000);
    outputs{m} = call_outputs (modules{m}, entry.valid{1, 1}, args);
  end
end

function clear_in_own_scope (how)
  % `clear all` here clears this function's variables, not the caller's
  eval (how);
end

function same (got, want, what)
  if (! isequaln (got, want))
    error ("pool_lifetime:differ", "%s differ from the first", what);
  endif
end

function ids = task_ids ()
  entries = dir ("/proc/self/task");
  ids = str2double ({entries(! ismember ({entries.name}, {".", ".."})).name});
end

function ticks = others_ticks ()
  % user and system clock ticks of every thread but the interpreter's
  ticks = 0;
  for id = task_ids ()
    if (id == getpid ()), continue; endif
    [fid, msg] = fopen (sprintf ("/proc/self/task/%d/stat", id));
    if (fid < 0), continue; endif  % the thread ended meanwhile
    text = fgetl (fid);
    fclose (fid);
    fields = strsplit (strtrim (text(find (text == ")", 1, "last") + 2:end)), " ");
    ticks += str2double (fields{12}) + str2double (fields{13});  % fields 14 and 15
  endfor
end
