function hullkit_demo (out_dir)
  % Calls every hullkit module on small examples, prints what they return
  % and writes one picture per module into out_dir.
  if (nargin < 1)
    out_dir = fullfile (pwd (), "demo-output");
  endif
  if (! exist (out_dir, "dir"))
    mkdir (out_dir);
  endif
  % gnuplot draws without a display; its "discouraged" warning is issued
  % when the toolkit is chosen, so it is silenced first.
  warning ("off", "Octave:gnuplot-graphics");
  graphics_toolkit ("gnuplot");
  restore_locale = gnuplot_utf8_locale ();

  printf ("hullkit demo\n\n");
  printf ("capsulesnap: capsule of the spheres (0,0,0) r=2 [vertex 7] and (4,0,0) r=1 [vertex 9]\n");
  printf ("  %-14s %-8s %-24s %-20s %s\n", "query point", "feature", "surface point", "skeleton point", "inside");
  queries = [2 5 0; 2 0.5 0; 0.5 6 0; 6 1 0; -3 0 4]';
  for j = 1:columns (queries)
    p = queries(:, j);
    [k, q, s, in] = capsulesnap (p, [0; 0; 0], [4; 0; 0], 2, 1, 7, 9);
    printf ("  %-14s %-8s %-24s %-20s %d\n", mat2str (p'), mat2str (k'), ...
            mat2str (q', 5), mat2str (s', 4), in);
  endfor

  printf ("\ncapsulegap: signed distances to the same capsule (negative inside)\n");
  d = capsulegap ([0; 0; 0], [4; 0; 0], 2, 1, queries);
  for j = 1:columns (queries)
    printf ("  %-14s %9.4f\n", mat2str (queries(:, j)'), d(j));
  endfor

  printf ("\nslabfaces: tangent triangles of three unit spheres at (0,0,0), (4,0,0), (0,4,0)\n");
  C = [0 4 0; 0 0 4; 0 0 0];
  [F, G] = slabfaces (C(:, 1), C(:, 2), C(:, 3), 1, 1, 1);
  printf ("  F (one vertex per column)    G\n");
  for i = 1:3
    printf ("  %s      %s\n", sprintf ("%6.2f", F(i, :)), sprintf ("%6.2f", G(i, :)));
  endfor

  printf ("\nslabgap: signed distances to the slab of those spheres\n");
  P = [1 1 3; 1 1 0.5; 2 -3 0; 2.5 2.5 0; 5 0 0]';
  d = slabgap (C(:, 1), C(:, 2), C(:, 3), 1, 1, 1, F(:, 1), F(:, 2), F(:, 3), ...
               G(:, 1), G(:, 2), G(:, 3), P);
  for j = 1:columns (P)
    printf ("  %-14s %9.4f\n", mat2str (P(:, j)'), d(j));
  endfor

  printf ("\nfacetsnap: triangle (0,0,0) [10], (1,0,0) [20], (0,1,0) [30]\n");
  printf ("  %-14s %-18s %s\n", "query point", "closest point", "feature");
  T = [0 1 0; 0 0 1; 0 0 0];  # corners as columns
  for p = [0.25 0.25 5; 0.5 -1 0; 1 1 0; -1 2 0]'
    [q, k] = facetsnap (T(:, 1), T(:, 2), T(:, 3), p, 10, 20, 30);
    printf ("  %-14s %-18s %s\n", mat2str (p'), mat2str (q', 4), mat2str (k'));
  endfor

  printf ("\nenvelopescan: a 3x4 image with feature pixels at (1,1) and (3,4)\n");
  bw = zeros (3, 4); bw(1, 1) = 1; bw(3, 4) = 1;
  [D, idx] = envelopescan (bw);
  printf ("  distances%28s0-based index of the nearest feature pixel\n", "");
  for i = 1:rows (D)
    printf ("    %s      %s\n", sprintf ("%8.4f", D(i, :)), sprintf ("%4d", idx(i, :)));
  endfor

  printf ("\nmodelsnap: a model of four spheres, one capsule (spheres 2, 4) and one slab (1, 2, 3)\n");
  C = [0 0 0; 4 0 0; 0 4 0; 4 4 1]'; R = [1 0.8 0.6 0.5];
  P = [2 -3 0; 4 4 3; 1 1 0.2; 0 0 0]';
  [d, part, q, s, k] = modelsnap (C, R, [2; 4], [1; 2; 3], P);
  printf ("  %-14s %9s %5s %-24s %s\n", "query point", "distance", "part", "closest point", "feature");
  for j = 1:columns (P)
    printf ("  %-14s %9.4f %5d %-24s %s\n", mat2str (P(:, j)'), d(j), part(j), ...
            mat2str (q(:, j)', 4), mat2str (k(k(:, j) > 0, j)'));
  endfor

  fit_picture = demo_fit (out_dir);

  printf ("\npictures:\n");
  files = {demo_capsule(out_dir), demo_slab(out_dir), demo_triangle(out_dir), demo_transform(out_dir), ...
           demo_model(out_dir), fit_picture};
  printf ("  %s\n", files{:});
endfunction
