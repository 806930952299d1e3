## Called by pkg install once the files are in place.  Octave takes the help
## of a MEX file from the .m file of the same name in the same folder, and pkg
## puts the compiled modules in an architecture folder apart from inst/: this
## moves each module's help file next to its compiled module.

function post_install (desc)
  modules = {"capsulesnap", "capsulegap", "slabfaces", "slabgap", "facetsnap", "envelopescan", "modelsnap"};
  for i = 1:numel (modules)
    compiled = dir (fullfile (desc.archprefix, "*", [modules{i} ".mex"]));
    help_file = fullfile (desc.dir, [modules{i} ".m"]);
    if (numel (compiled) != 1 || ! exist (help_file, "file"))
      error ("hullkit: the compiled module %s.mex or its help file is missing after the build",
             modules{i});
    endif
    [status, msg] = movefile (help_file, compiled.folder);
    if (! status)
      error ("hullkit: cannot move %s next to its module: %s", help_file, msg);
    endif
  endfor
endfunction
