function check_modules (module_dir, extension)
  % Checks an installed hullkit as a user meets it: every module resolves to
  % a compiled module with EXTENSION (default "oct", Octave's own kind; or
  % "mex"), in MODULE_DIR when given and not empty, not to its help file
  % whose body only raises hullkit:notBuilt; "help" prints each module's
  % text and the overview; and each module gives its help example's result.
  % Raises an error on the first fault.
  if (nargin < 2)
    extension = "oct";
  endif
  modules = {"capsulesnap", "capsulegap", "slabfaces", "slabgap", "facetsnap", "envelopescan", ...
             "modelsnap", "modeljacobian", "envelopedist"};
  for i = 1:numel (modules)
    found = which (modules{i});
    [folder, ~, ext] = fileparts (found);
    if (! strcmp (ext, ["." extension]))
      error ("check_modules: %s resolves to '%s', not a compiled .%s module", modules{i}, ...
             found, extension);
    endif
    if (nargin > 0 && ! isempty (module_dir) && ! strcmp (canonicalize_file_name (folder),
                                canonicalize_file_name (module_dir)))
      error ("check_modules: %s comes from %s, not from %s", modules{i}, folder, module_dir);
    endif
    if (isempty (strtrim (get_help_text (modules{i}))))
      error ("check_modules: help %s prints no text", modules{i});
    endif
  endfor
  overview = get_help_text ("hullkit");
  for i = 1:numel (modules)
    if (isempty (strfind (overview, modules{i})))
      error ("check_modules: help hullkit does not list %s", modules{i});
    endif
  endfor

  % The examples of the help files.
  [k, q, s, in] = capsulesnap ([2; 5; 0], [0; 0; 0], [4; 0; 0], 2, 1, 7, 9);
  assert (k, [7; 9]);
  assert (q, [1.1647; 1.7649; 0], 1e-4);
  assert (s, [0.7090; 0; 0], 1e-4);
  assert (in, 0);

  assert (capsulegap ([0; 0; 0], [4; 0; 0], 2, 1, [2 2 6; 5 0.5 1; 0 0 0]),
          [3.3412; -1.0159; 1.2361], 1e-4);

  up = [0; 0; 1];  c1 = [0; 0; 0];  c2 = [4; 0; 0];  c3 = [0; 4; 0];
  assert (slabgap (c1, c2, c3, 1, 1, 1, c1+up, c2+up, c3+up,
                   c1-up, c2-up, c3-up, [1 2; 1 -3; 3 0]), [2; 2], 1e-12);

  [F, G] = slabfaces (c1, c2, c3, 1, 1, 1);
  assert (F, [0 4 0; 0 0 4; 1 1 1], 1e-15);
  assert (G, [0 4 0; 0 0 4; -1 -1 -1], 1e-15);

  C = [0 0 0; 4 0 0; 0 4 0; 4 4 1]'; R = [1 0.8 0.6 0.5];
  [d, part, q, s, k] = modelsnap (C, R, [2; 4], [1; 2; 3], [2 -3 0; 4 4 3]');
  assert (d, [2.0962; 1.5], 1e-4);
  assert (part, [2; 1]);
  assert (k, [1 4; 2 0; 0 0]);

  [q, k] = facetsnap ([0;0;0], [1;0;0], [0;1;0], [1;1;0], 10, 20, 30);
  assert (q, [0.5; 0.5; 0], 1e-12);
  assert (k, [20; 30]);

  [d, ~, q, s, k, w] = modelsnap ([0 0 0; 4 0 0]', [1 0.5], [1; 2], [], [2; 3; 0]);
  J = modeljacobian ([0 0 0; 4 0 0]', [1 0.5], k, w, (q - s) / norm (q - s));
  assert (issparse (J)); assert (size (J), [1 8]);
  assert (J(7), -w(1), 1e-15);
  assert (J(7), (modelsnap ([0 0 0; 4 0 0]', [1 + 1e-6, 0.5], [1; 2], [], [2; 3; 0]) - d) / 1e-6, 1e-6);

  [d, i] = envelopescan ([0 0 1; 0 0 0]);
  assert (d, [2 1 0; sqrt(5) sqrt(2) 1]);
  assert (i, [4 4 4; 4 4 4]);
  [d, i] = envelopedist (logical ([0 0 1; 0 0 0]));
  assert (d, single ([2 1 0; sqrt(5) sqrt(2) 1]));
  assert (i, uint32 ([5 5 5; 5 5 5]));
  printf ("check_modules: all nine modules work\n");
end
