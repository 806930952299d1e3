function run_module_test (name)
  % Runs the test blocks of the file NAME and exits Octave with status 0
  % when all of them pass, 1 otherwise (for ctest).
  [passed, total] = test (name, "quiet", stdout);
  printf ("%s: %d of %d test blocks passed\n", name, passed, total);
  exit (double (total == 0 || passed != total));
end
