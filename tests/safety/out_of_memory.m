function out_of_memory (module_dir)
  % Each module of the table of calls (module_calls) that shares its work
  % among threads, in each form of its sized call, on inputs whose outputs
  % (or scratch) cannot be allocated: the sized call makes a first output of
  % 160 MB, and the process's address space is capped (prlimit on this very
  % process) a little above what it uses with the inputs in memory: half
  % that output (even the first output cannot be had) and, for a module of
  % several outputs, the first and half the second. Each call must end in an
  % error raised through the host and leave nothing allocated behind: after
  % a first failed call (which leaves the allocator's pools in place), two
  % more add less than a quarter of the first output. The session must go
  % on: the module's first valid call gives the bits it gave before the
  % caps. Prints "out of memory test done" last.
  addpath (module_dir);
  addpath (fullfile (fileparts (mfilename ("fullpath")), "..", "calls"));
  checked = 0;
  for name = built_modules (module_dir)
    entry = module_calls (name{1});
    if (isempty (entry.sized))
      continue;
    end
    [most, small] = entry.valid{1, :};
    want = output_digest (call_outputs (name{1}, most, small));
    for form = entry.forms
      % bytes per element of each output
      per = cellfun (@bytes_of, call_outputs (name{1}, most, [entry.sized(1e4), form{1}])) / 1e4;
      n = round (160e6 / per(1));
      args = [entry.sized(n), form{1}];
      first = per(1) * n;
      rooms = 0.5;
      if (most > 1)
        rooms(2) = 1 + 0.5 * per(2) / per(1);
      end
      base = vm_bytes ();
      for room = rooms
        for k = 1:3
          cap (round (base + room * first));
          try
            call_outputs (name{1}, most, args);
            failed = false;
          catch err
            failed = true;
          end
          cap ("unlimited");
          if (! failed)
            error ("out_of_memory:noError", "%s, room %.2f: the call succeeded under the cap", ...
                   name{1}, room);
          end
          if (k == 1)
            printf ("%s%s, room %.2f outputs: %s: %s\n", name{1}, form_text (form{1}), room, ...
                    err.identifier, err.message);
            if (! any (strcmp (err.identifier, {[name{1} ":outOfMemory"], "Octave:bad-alloc"})))
              error ("out_of_memory:identifier", "%s: out of memory reported as %s: %s", ...
                     name{1}, err.identifier, err.message);
            end
            pooled = usable_bytes ();
          elseif (usable_bytes () > pooled + 0.25 * first)
            error ("out_of_memory:kept", "%s, room %.2f: %.0f MB left allocated by failed calls", ...
                   name{1}, room, (usable_bytes () - pooled) / 2^20);
          end
        end
      end
      clear args;
    end
    if (! strcmp (output_digest (call_outputs (name{1}, most, small)), want))
      error ("out_of_memory:after", "%s: a small call gives other bits after the caps", name{1});
    end
    checked += 1;
  end
  if (checked == 0)
    error ("out_of_memory:none", "no module to check in %s", module_dir);
  end
  printf ("out of memory test done\n");
end

function cap (limit)
  if (isnumeric (limit))
    limit = sprintf ("%d", limit);
  end
  [status, text] = system (sprintf ("prlimit --pid %d --as=%s:", getpid (), limit));
  assert (status == 0, "prlimit failed: %s", text);
end

function b = bytes_of (x)
  w = whos ("x");
  b = w.bytes;
end

function s = form_text (form)
  s = "";
  if (! isempty (form))
    text = cellfun (@(x) mat2str (double (x)), form, "UniformOutput", false);
    text(cellfun ("ischar", form)) = form(cellfun ("ischar", form));
    s = [" (" strjoin(text, ", ") ")"];
  end
end

% The address space of every mapping this process can use. Unlike VmSize it
% leaves out reserved, inaccessible regions (---p), such as the 64 MiB glibc
% reserves for a malloc arena when another of Octave's threads first
% allocates: that happens at no fixed time and holds no memory.
function b = usable_bytes ()
  ranges = regexp (fileread ("/proc/self/maps"), '^([0-9a-f]+)-([0-9a-f]+) (\S+)', ...
                   "tokens", "lineanchors");
  b = 0;
  for j = 1:numel (ranges)
    if (! strcmp (ranges{j}{3}, "---p"))
      b += hex2dec (ranges{j}{2}) - hex2dec (ranges{j}{1});
    end
  end
end

function b = vm_bytes ()
  status = fileread ("/proc/self/status");
  b = 1024 * str2double (regexp (status, 'VmSize:\s*(\d+)', "tokens", "once"){1});
end
