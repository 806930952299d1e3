function run_module_test (name, module_dir, extension)
  % Runs the test blocks of the file NAME against the modules of MODULE_DIR
  % and exits Octave with status 0 when all of them pass, 1 otherwise (for
  % ctest). First checks that every module built there with EXTENSION
  % ("oct" or "mex") is the one Octave calls: the folder of the default
  % build holds both files of each module, and Octave must take the .oct.
  addpath (module_dir);
  built = dir (fullfile (module_dir, ["*." extension]));
  if (isempty (built))
    printf ("%s: no .%s module in %s\n", name, extension, module_dir);
    exit (1);
  end
  for i = 1:numel (built)
    [~, module] = fileparts (built(i).name);
    called = which (module);
    if (! strcmp (called, fullfile (module_dir, built(i).name)))
      printf ("%s: Octave calls %s for %s, not the .%s in %s\n", name, called, module, ...
              extension, module_dir);
      exit (1);
    end
  end
  [passed, total] = test (name, "quiet", stdout);
  printf ("%s (.%s build): %d of %d test blocks passed\n", name, extension, passed, total);
  exit (double (total == 0 || passed != total));
end
