## Called by pkg install once the files are in place.  pkg puts the compiled
## modules (oct-files, which carry their help text) in an architecture folder
## apart from inst/, where each module's help file would otherwise be found
## as a function that only says the module is not built: this moves each help
## file next to its compiled module, where the oct-file wins.

function post_install (desc)
  compiled = dir (fullfile (desc.archprefix, "*", "*.oct"));
  if (isempty (compiled))
    error ("hullkit: no compiled module found after the build in %s", desc.archprefix);
  endif
  for i = 1:numel (compiled)
    [~, name] = fileparts (compiled(i).name);
    help_file = fullfile (desc.dir, [name ".m"]);
    if (! exist (help_file, "file"))
      error ("hullkit: the help file of the compiled module %s is missing after the build", name);
    endif
    [status, msg] = movefile (help_file, compiled(i).folder);
    if (! status)
      error ("hullkit: cannot move %s next to its module: %s", help_file, msg);
    endif
  endfor
endfunction
