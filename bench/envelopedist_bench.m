## envelopedist_bench (tool, sides, density, repeats)
## One timing in a fresh Octave of a distance transform with indices of a
## random logical array of the given sides: tool "ours" ([D, IDX] =
## envelopedist, from the folder first on the path, on the threads
## HULLKIT_NUM_THREADS asks for), "scan" ([D, IDX] = envelopescan of the
## same 2-D image as doubles) or "bwdist" (the image package's [D, IDX] =
## bwdist, which transforms an N-D array as the 2-D matrix of its first
## dimension by the others). Prints: tool side_1xside_2x... density
## ns_per_element extra_bytes_per_element, where the extra memory is the
## peak resident size during the calls minus the resident size before them
## minus the bytes of the outputs.
function envelopedist_bench (tool, sides, density, repeats)
  rand ("seed", 1);
  bw = rand (sides) < density;
  switch (tool)
    case "ours"
      image = bw;
      run = @() envelopedist (image);
    case "scan"
      image = double (bw);
      run = @() envelopescan (image);
    otherwise
      pkg load image;
      image = bw;
      run = @() bwdist (image);
  endswitch
  clear bw;
  best = Inf;
  rss = status_kib ("VmRSS:");
  reset_peak ();
  for k = 1:repeats
    clear D IDX;
    t = tic; [D, IDX] = run (); best = min (best, toc (t));
  endfor
  peak = status_kib ("VmHWM:");
  w = whos ("D", "IDX");
  n = numel (image);
  extra = (peak - rss) * 1024 - sum ([w.bytes]);
  printf ("%s %s %g %.3f %.3f\n", tool, strjoin (arrayfun (@num2str, sides, "UniformOutput", false), "x"),
          density, best / n * 1e9, extra / n);
endfunction

function reset_peak ()
  ## writing 5 to clear_refs resets VmHWM to the current resident size
  fid = fopen ("/proc/self/clear_refs", "w");
  if (fid >= 0), fprintf (fid, "5"); fclose (fid); endif
endfunction

function kib = status_kib (field)
  text = fileread ("/proc/self/status");
  k = strfind (text, field);
  kib = sscanf (text(k + numel (field):end), "%d", 1);
endfunction
