function out_of_memory (module_dir)
  % envelopescan and envelopedist on arrays whose outputs (or scratch) cannot
  % be allocated: the process's
  % address space is capped (prlimit on this very process) a little above
  % what it uses with the image in memory. Each call must end in an error
  % raised through the host, leave nothing allocated behind, and the session
  % must go on: a small call afterwards gives the right answer. Prints
  % "out of memory test done" last.
  addpath (module_dir);
  image = zeros (5000, 4000);  % 160 MB
  image(1) = 1;
  image_bytes = numel (image) * 8;
  base = vm_bytes ();
  base_usable = usable_bytes ();
  % Half an output: even the first output cannot be had. One and a half
  % outputs: the first can, the second (asked for with two outputs) cannot.
  for room = [0.5 1.5]
    limit = round (base + room * image_bytes);
    [status, text] = system (sprintf ("prlimit --pid %d --as=%d:", getpid (), limit));
    assert (status == 0, "prlimit failed: %s", text);
    try
      [distance, nearest] = envelopescan (image);
      error ("out_of_memory:noError", "room %g: the call succeeded under the cap", room);
    catch err
      if (strcmp (err.identifier, "out_of_memory:noError"))
        rethrow (err);
      end
      printf ("room %.1f outputs: %s: %s\n", room, err.identifier, err.message);
      assert (! isempty (regexpi (err.message, "memory|allocat")), ...
              "not an out-of-memory error: %s", err.message);
      assert (any (strcmp (err.identifier, {"envelopescan:outOfMemory", "Octave:bad-alloc"})), ...
              "out of memory reported as %s", err.identifier);
    end
    % What the failed call had allocated has been released.
    assert (usable_bytes () < base_usable + 0.25 * image_bytes, "%.0f MB left allocated", ...
            (usable_bytes () - base_usable) / 2^20);
  end
  [status, text] = system (sprintf ("prlimit --pid %d --as=unlimited:", getpid ()));
  assert (status == 0, "prlimit failed: %s", text);
  clear image;
  % envelopedist: a 160 MB single output; with a spacing, 320 MB of scratch
  % come first
  bw = false (4000, 5000, 2);
  bw(1) = true;
  output_bytes = numel (bw) * 4;
  base = vm_bytes ();
  base_usable = usable_bytes ();
  for room = [0.5 1.5]
    for spacing = {{}, {"euclidean", [1 2 3]}}
      limit = round (base + room * output_bytes);
      [status, text] = system (sprintf ("prlimit --pid %d --as=%d:", getpid (), limit));
      assert (status == 0, "prlimit failed: %s", text);
      try
        [distance, nearest] = envelopedist (bw, spacing{1}{:});
        error ("out_of_memory:noError", "room %g: the call succeeded under the cap", room);
      catch err
        if (strcmp (err.identifier, "out_of_memory:noError"))
          rethrow (err);
        end
        printf ("envelopedist, room %.1f outputs: %s: %s\n", room, err.identifier, err.message);
        assert (any (strcmp (err.identifier, {"envelopedist:outOfMemory", "Octave:bad-alloc"})), ...
                "out of memory reported as %s", err.identifier);
      end
      assert (usable_bytes () < base_usable + 0.25 * output_bytes, "%.0f MB left allocated", ...
              (usable_bytes () - base_usable) / 2^20);
    end
  end
  [distance, nearest] = envelopescan ([0 1; 0 0]);
  assert (distance, [1 0; sqrt(2) 1], 1e-15);
  assert (nearest, [2 2; 2 2]);
  [distance, nearest] = envelopedist ([0 1; 0 0]);
  assert (distance, single ([1 0; sqrt(2) 1]));
  assert (nearest, uint32 ([3 3; 3 3]));
  printf ("out of memory test done\n");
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
