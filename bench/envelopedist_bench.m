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
  [best, extra] = timed_with_memory (run, repeats);
  n = numel (image);
  printf ("%s %s %g %.3f %.3f\n", tool, strjoin (arrayfun (@num2str, sides, "UniformOutput", false), "x"),
          density, best / n * 1e9, extra / n);
endfunction
