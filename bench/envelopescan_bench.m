## envelopescan_bench (tool, side, density, repeats)
## One timing in a fresh Octave: tool "ours" ([D, IDX] = envelopescan from
## the folder first on the path: the oct-file or the MEX build, with the
## threads HULLKIT_NUM_THREADS asks for), "oursd" (D = envelopescan, the
## same) or "bwdist" ([D, IDX] = bwdist, image package). density 0 means a single feature pixel. Prints: tool
## side density ns_per_pixel extra_bytes_per_pixel, where the extra memory
## is the peak resident size during the calls minus the resident size
## before them, minus the bytes of the outputs (so a host copy of the
## outputs counts).
function envelopescan_bench (tool, side, density, repeats)
  rand ("seed", 1);
  if (density == 0)
    bw = false (side); bw(round (side / 3), round (side / 2)) = true;
  else
    bw = rand (side) < density;
  endif
  if (strcmp (tool, "ours"))
    image = double (bw); clear bw;
    run = @() envelopescan (image);
  elseif (strcmp (tool, "oursd"))
    image = double (bw); clear bw;
    run = @() deal (envelopescan (image), []);
  else
    pkg load image;
    image = bw;
    run = @() bwdist (image);
  endif
  [best, extra] = timed_with_memory (run, repeats);
  printf ("%s %d %g %.3f %.3f\n", tool, side, density, best / side^2 * 1e9, extra / side^2);
endfunction
