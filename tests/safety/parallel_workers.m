function parallel_workers (module_dir)
  % Each module on one shared problem, first in this process, then split
  % over worker processes with parcellfun (only anonymous functions cross to
  % the workers), the results bit for bit the same: the modules keep no
  % state between calls, so where a call runs cannot change its result. The
  % calls in this process come first and use threads (capsulegap, slabgap,
  % envelopescan and envelopedist split problems of this size on every CPU), and so do
  % the workers' calls: workers forked after threaded calls must work.
  % Prints "parallel workers test done" last.
  pkg load parallel
  addpath (module_dir);
  workers = max (2, min (4, nproc ()));
  rand ("twister", 11); randn ("twister", 11);
  unsetenv ("HULLKIT_NUM_THREADS");  % every CPU, here and in the workers
  points = randn (3, 160000) * 3;
  chunks = mat2cell (points, 3, repmat (20000, 1, 8));
  columns_of = @(x) num2cell (x, 1);
  run = @(f, inputs) parcellfun (workers, f, inputs, "UniformOutput", false, "VerboseLevel", 0);
  checked = 0;

  if (built (module_dir, "capsulegap"))
    f = @(p) capsulegap ([0; 0; 0], [4; 1; 0], 2, 1, p);
    serial = f (points);
    same ("capsulegap", vertcat (run (f, chunks){:}), serial);
    checked += 1;
  end
  if (built (module_dir, "slabgap"))
    [c, r, tf, tg] = sample_slab ();
    f = @(p) slabgap (c(:, 1), c(:, 2), c(:, 3), r(1), r(2), r(3), tf(:, 1), tf(:, 2), tf(:, 3), ...
                      tg(:, 1), tg(:, 2), tg(:, 3), p);
    serial = f (points);
    same ("slabgap", vertcat (run (f, chunks){:}), serial);
    checked += 1;
  end
  few = columns_of (points(:, 1:400));
  if (built (module_dir, "capsulesnap"))
    f = @(p) nthargout (1:4, @capsulesnap, p, [0; 0; 0], [4; 1; 0], 2, 1, 7, 9);
    serial = cellfun (f, few, "UniformOutput", false);
    same ("capsulesnap", run (f, few), serial);
    checked += 1;
  end
  if (built (module_dir, "facetsnap"))
    f = @(p) nthargout (1:2, @facetsnap, [0; 0; 0], [4; 0; 0], [0; 3; 1], p, 1, 2, 3);
    serial = cellfun (f, few, "UniformOutput", false);
    same ("facetsnap", run (f, few), serial);
    checked += 1;
  end
  if (built (module_dir, "envelopescan"))
    images = arrayfun (@(k) double (rand (300 + k, 200) < 0.02 * k), 1:8, "UniformOutput", false);
    f = @(im) nthargout (1:2, @envelopescan, im);
    serial = cellfun (f, images, "UniformOutput", false);
    same ("envelopescan", run (f, images), serial);
    checked += 1;
  end
  if (built (module_dir, "envelopedist"))
    volumes = arrayfun (@(k) rand (60 + k, 50, 40) < 0.01 * k, 1:8, "UniformOutput", false);
    f = @(bw) nthargout (1:2, @envelopedist, bw);
    serial = cellfun (f, volumes, "UniformOutput", false);
    same ("envelopedist", run (f, volumes), serial);
    checked += 1;
  end
  printf ("%d modules gave the serial results in %d workers\n", checked, workers);
  printf ("parallel workers test done\n");
end

function yes = built (module_dir, name)
  yes = isfile (fullfile (module_dir, [name ".oct"])) || isfile (fullfile (module_dir, [name ".mex"]));
  if (! yes)
    printf ("note: %s is not built in %s; skipped\n", name, module_dir);
  end
end

function same (name, parallel, serial)
  if (! isequaln (parallel, serial))
    error ("parallel_workers:differ", "%s: the workers' results differ from the serial ones", name);
  end
  printf ("%s: same results in the workers\n", name);
end
