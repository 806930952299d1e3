function folder = build_hullkit (folder)
% build_hullkit  Compile the hullkit modules with this host's own mex command.
%
%   build_hullkit            builds into <repository>/mex-build
%   build_hullkit (folder)   builds into folder
%   folder = build_hullkit (...) also returns the folder
%
% For users without CMake: run it inside MATLAB (after "mex -setup C++") or
% GNU Octave (with mkoctfile and a C++17 compiler; on Debian the package
% liboctave-dev). The seven modules and their help files land together in
% the folder; add it to the path with addpath (folder).
%
% Every file is compiled with -ffp-contract=off, so that results do not
% depend on the compiler fusing a*b+c into one operation, and with the same
% per-file flags as the CMake build.

  root = fileparts (mfilename ('fullpath'));
  if (nargin < 1 || isempty (folder))
    folder = fullfile (root, 'mex-build');
  end
  if (~ exist (folder, 'dir'))
    mkdir (folder);
  end
  is_octave = exist ('OCTAVE_VERSION', 'builtin') ~= 0;

  % Each module's gateway and the kernel library it uses.
  modules = {'capsulesnap', 'geometry'; 'capsulegap', 'geometry'; ...
             'slabfaces', 'geometry'; 'slabgap', 'geometry'; ...
             'facetsnap', 'geometry'; ...
             'modelsnap', 'geometry'; 'envelopescan', 'imaging'};
  % Flags beyond the common ones for the batch loops (geometry/*_batch.cpp,
  % the files geometry/CMakeLists.txt gives them): written for the
  % vectoriser; the math flags change no value (errno is never read, no
  % floating-point trap is enabled).
  batch_flags = '-O3 -fopenmp-simd -fno-math-errno -fno-trapping-math';

  objects_root = tempname ();
  mkdir (objects_root);
  cleanup = onCleanup (@() remove_folder (objects_root, is_octave));
  if (is_octave)
    % Octave's mex rejects MATLAB's CXXFLAGS=... argument and would take a
    % source file after an unknown option as that option's value: the flags
    % go through the environment instead, restored when done.
    saved_cxxflags = getenv ('CXXFLAGS');
    restore = onCleanup (@() setenv ('CXXFLAGS', saved_cxxflags));
    base_cxxflags = mkoctfile ('-p', 'CXXFLAGS');
  end

  extension = object_extension (is_octave);
  objects = struct ();
  for library = {'host', 'geometry', 'imaging', 'modules'}
    name = library{1};
    sources = dir (fullfile (root, name, '*.cpp'));
    object_dir = fullfile (objects_root, name);
    mkdir (object_dir);
    list = {};
    for i = 1:numel (sources)
      source = fullfile (name, sources(i).name);
      extra = '';
      if (strcmp (name, 'geometry') && ~ isempty (regexp (sources(i).name, '_batch\.cpp$', 'once')))
        extra = batch_flags;
      end
      [~, stem] = fileparts (sources(i).name);
      if (is_octave)
        setenv ('CXXFLAGS', [base_cxxflags ' -std=c++17 -ffp-contract=off ' extra]);
        object = fullfile (object_dir, [stem extension]);
        mex ('-c', ['-I' root], fullfile (root, source), '-o', object);
      else
        compile_flags = matlab_flags (extra);
        mex ('-c', '-largeArrayDims', ['-I' root], compile_flags{:}, ...
             fullfile (root, source), '-outdir', object_dir);
        object = fullfile (object_dir, [stem extension]);
      end
      list{end + 1} = object; %#ok<AGROW>
    end
    objects.(name) = list;
  end

  for i = 1:size (modules, 1)
    [name, library] = modules{i, :};
    gateway = objects.modules(strcmp (objects.modules, ...
                                      fullfile (objects_root, 'modules', [name extension])));
    inputs = [gateway, objects.host, objects.(library)];
    linker = link_flags (is_octave);
    if (is_octave)
      mex (linker{:}, '-o', fullfile (folder, [name '.' mexext()]), inputs{:});
    else
      mex ('-largeArrayDims', linker{:}, inputs{:}, '-outdir', folder, '-output', name);
    end
  end

  % Help files beside the modules: the host reads a MEX file's help from
  % the .m file of the same name in the same folder.
  help_files = dir (fullfile (root, 'octave', '*.m'));
  for i = 1:numel (help_files)
    copyfile (fullfile (root, 'octave', help_files(i).name), folder);
  end

  fprintf ('hullkit: built %d modules into %s\n', size (modules, 1), folder);
  fprintf ('add them to the path with:\n  addpath (''%s'')\n', folder);
  if (nargout == 0)
    clear folder;
  end
end

function flags = matlab_flags (extra)
  % MATLAB's mex takes compiler flags as NAME=value arguments.
  if (ispc ())
    flags = {'COMPFLAGS=$COMPFLAGS /std:c++17'};
  else
    flags = {'CXXFLAGS=$CXXFLAGS -std=c++17 -ffp-contract=off', ...
             ['CXXOPTIMFLAGS=$CXXOPTIMFLAGS ' extra]};
  end
end

function flags = link_flags (is_octave)
  % Each module binds its own copy of the shared helpers, as the CMake build
  % does (GNU linker only).
  flags = {};
  if (isunix () && ~ ismac ())
    if (is_octave)
      flags = {'-Wl,-Bsymbolic'};
    else
      flags = {'LDFLAGS=$LDFLAGS -Wl,-Bsymbolic'};
    end
  end
end

function extension = object_extension (is_octave)
  % Octave names the object itself; MATLAB's mex picks the platform's.
  if (ispc () && ~ is_octave)
    extension = '.obj';
  else
    extension = '.o';
  end
end

function remove_folder (folder, is_octave)
  if (is_octave)
    confirm_recursive_rmdir (false, 'local');
  end
  if (exist (folder, 'dir'))
    rmdir (folder, 's');
  end
end
