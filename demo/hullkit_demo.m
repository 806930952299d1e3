function hullkit_demo (out_dir)
  % Calls the hullkit modules on small examples and prints what they return.
  if (nargin < 1)
    out_dir = fullfile (pwd (), "demo-output");
  endif

  printf ("hullkit demo\n\n");
  printf ("capsulesnap: capsule of the spheres (0,0,0) r=2 [vertex 7] and (4,0,0) r=1 [vertex 9]\n");
  printf ("  %-16s %-10s %-26s %-22s %s\n", "query point", "feature", "surface point", "skeleton point", "inside");
  queries = [2 5 0; 2 0.5 0; 0.5 6 0; 6 1 0; -3 0 4]';
  for j = 1:columns (queries)
    p = queries(:, j);
    [k, q, s, in] = capsulesnap (p, [0; 0; 0], [4; 0; 0], 2, 1, 7, 9);
    printf ("  %-16s %-10s %-26s %-22s %d\n", mat2str (p'), mat2str (k'), ...
            mat2str (round (q' * 1e4) / 1e4), mat2str (round (s' * 1e4) / 1e4), in);
  endfor

  printf ("\ncapsulegap: signed distances to the same capsule (negative inside)\n");
  d = capsulegap ([0; 0; 0], [4; 0; 0], 2, 1, queries);
  for j = 1:columns (queries)
    printf ("  %-16s %9.4f\n", mat2str (queries(:, j)'), d(j));
  endfor
endfunction
