## The help files of the modules as a user meets them without the compiled
## modules: each module built in the folder on the path (derived from the
## folder, so a new module needs no entry here) has a help file whose body
## raises hullkit:notBuilt and names the files the host would load.

%!test
%! folder = fileparts (which ("capsulegap"));
%! built = [dir(fullfile (folder, "*.oct")); dir(fullfile (folder, "*.mex"))];
%! assert (! isempty (built));
%! scratch = tempname ();
%! mkdir (scratch);
%! copyfile (fullfile (folder, "hullkit_not_built.m"), scratch);
%! for i = 1:numel (built)
%!   [~, name] = fileparts (built(i).name);
%!   copyfile (fullfile (folder, [name ".m"]), scratch);
%! endfor
%! unwind_protect
%!   addpath (scratch);   # ahead of the compiled modules
%!   for i = 1:numel (built)
%!     [~, name] = fileparts (built(i).name);
%!     try
%!       feval (name);
%!       error ("help_files_test: %s ran without its compiled module", name);
%!     catch err
%!       assert (err.identifier, "hullkit:notBuilt");
%!       assert (! isempty (strfind (err.message, [name ": the compiled module " name ".oct (or " ...
%!                                                 name ".mex) is not built"])), err.message);
%!     end_try_catch
%!   endfor
%! unwind_protect_cleanup
%!   rmpath (scratch);
%!   confirm_recursive_rmdir (false, "local");
%!   rmdir (scratch, "s");
%! end_unwind_protect
