function names = built_modules (module_dir, extensions)
  % names = built_modules (MODULE_DIR)
  %   The modules built in MODULE_DIR, named by their .oct and .mex files
  %   (sorted, each once), so that a new module needs no entry in a list of
  %   the checks. Raises module_calls:unknown, naming them, when any of them
  %   has no entry in the table of calls (module_calls).
  % names = built_modules (MODULE_DIR, EXTENSIONS)
  %   Only the files with one of the cell EXTENSIONS ({"oct"}, say).
  if (nargin < 2)
    extensions = {"oct", "mex"};
  end
  built = [];
  for x = extensions
    built = [built; dir(fullfile (module_dir, ["*." x{1}]))];
  end
  if (isempty (built))
    names = {};
    return;
  end
  [~, names] = cellfun (@fileparts, {built.name}, "UniformOutput", false);
  names = unique (names);
  missing = setdiff (names, module_calls ());
  if (! isempty (missing))
    error ("module_calls:unknown", ...
           "%s: built but without an entry in the table of calls %s: add one", ...
           strjoin (missing, ", "), which ("module_calls"));
  end
end
