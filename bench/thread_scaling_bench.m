## thread_scaling_bench (oct_dir)
## How capsulegap's time falls with threads, through the oct-files: 10^4,
## 10^5 and 10^6 points in 3-D on 1, 2, 4, 8 and all threads
## (HULLKIT_NUM_THREADS), each the best of many calls in a row. Prints a
## markdown table of microseconds per call, and of one thread's time over
## T threads' beside 0.6 T (what T threads should reach at least).
function thread_scaling_bench (oct_dir)
  addpath (oct_dir);
  old = getenv ("HULLKIT_NUM_THREADS");
  all_threads = nproc ();
  counts = unique ([1 2 4 8 all_threads]);
  counts = counts(counts <= all_threads);
  labels = arrayfun (@(t) sprintf ("%d", t), counts, "UniformOutput", false);
  labels{end} = sprintf ("all (%d)", all_threads);
  printf ("| points | %s us |", strjoin (labels, " us | "));
  printf (" %s |\n", strjoin (cellfun (@(l) ["1 / " l], labels(2:end), "UniformOutput", false), " | "));
  printf ("|%s\n", repmat ("---|", 1, 2 * numel (counts)));
  rand ("seed", 3);
  for n = [1e4 1e5 1e6]
    P = 6 * rand (3, n) - 3;
    f = @() capsulegap ([0; 0; 0], [2; 1; 0], 1.5, 0.5, P);
    repeats = max (20, round (3e7 / n));
    t = arrayfun (@(threads) best_time (f, threads, repeats), counts) * 1e6;
    ratios = t(1) ./ t(2:end);
    goals = 0.6 * counts(2:end);
    cells = arrayfun (@(r, g) sprintf ("%.2f (%.1f)", r, g), ratios, goals, "UniformOutput", false);
    printf ("| 10^%d | %s | %s |\n", log10 (n), strjoin (arrayfun (@(x) sprintf ("%.1f", x), t, ...
            "UniformOutput", false), " | "), strjoin (cells, " | "));
  endfor
  printf ("\n(in brackets: 0.6 T)\n");
  if (isempty (old)), unsetenv ("HULLKIT_NUM_THREADS"); else, setenv ("HULLKIT_NUM_THREADS", old); endif
endfunction

## Best of `repeats` calls in a row of f () on `threads` threads, seconds.
function best = best_time (f, threads, repeats)
  setenv ("HULLKIT_NUM_THREADS", sprintf ("%d", threads));
  f ();  # the pool's threads for this count exist from here on
  best = Inf;
  for r = 1:repeats
    start = tic; d = f (); best = min (best, toc (start));
    clear d
  endfor
endfunction
