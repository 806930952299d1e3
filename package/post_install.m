## Called by pkg install once the files are in place.  pkg puts the compiled
## modules (oct-files, which carry their help text) in an architecture folder
## apart from inst/, where each module's help file would otherwise be found
## as a function that only says the module is not built: this moves each help
## file next to its compiled module, where the oct-file wins.

function post_install (desc)
  modules = {"capsulesnap", "capsulegap", "slabfaces", "slabgap", "facetsnap", "envelopescan", "modelsnap"};
  for i = 1:numel (modules)
    compiled = dir (fullfile (desc.archprefix, "*", [modules{i} ".oct"]));
    help_file = fullfile (desc.dir, [modules{i} ".m"]);
    if (numel (compiled) != 1 || ! exist (help_file, "file"))
      error ("hullkit: the compiled module %s.oct or its help file is missing after the build",
             modules{i});
    endif
    [status, msg] = movefile (help_file, compiled.folder);
    if (! status)
      error ("hullkit: cannot move %s next to its module: %s", help_file, msg);
    endif
  endfor
endfunction
