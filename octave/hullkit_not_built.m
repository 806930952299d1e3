function hullkit_not_built(name)
%HULLKIT_NOT_BUILT The error of a hullkit module whose compiled file is not found.
%   HULLKIT_NOT_BUILT(NAME) raises hullkit:notBuilt for module NAME: its help
%   file was found on the path, the compiled module was not. Octave loads
%   NAME.oct (or NAME.mex), MATLAB NAME.<mexext>.
if exist('OCTAVE_VERSION', 'builtin')
  files = sprintf('%s.oct (or %s.mex)', name, name);
else
  files = sprintf('%s.%s', name, mexext());
end
error('hullkit:notBuilt', ...
      ['%s: the compiled module %s is not built or not on the path; build ' ...
       'hullkit (make, or build_hullkit) and add its module folder with addpath'], ...
      name, files);
end
