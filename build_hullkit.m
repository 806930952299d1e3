function folder = build_hullkit (folder, kind)
% build_hullkit  Compile the hullkit modules with this host's own tools.
%
%   build_hullkit                  builds into <repository>/mex-build
%   build_hullkit (folder)         builds into folder
%   build_hullkit (folder, 'mex')  in GNU Octave: MEX files instead of oct-files
%   folder = build_hullkit (...)   also returns the folder
%
% For users without CMake. In MATLAB (after "mex -setup C++", with GCC or
% Clang; on Windows MinGW-w64) it builds MEX files with MATLAB's mex command.
% In GNU Octave (mkoctfile and a C++17 compiler; on Debian the package
% liboctave-dev) it builds oct-files, Octave's native modules: Octave calls
% an oct-file in preference to a MEX file of the same name, and an oct-file
% hands its outputs to Octave as they are, where Octave copies every output
% of a MEX file. Both kinds are built from the same sources and give the same
% results and errors; a MEX file built by Octave runs in Octave only, so the
% 'mex' kind there serves to compare the two. The modules and their help
% files land together in the folder; add it to the path with addpath (folder).
%
% The compiler flags come from cmake/compile_flags.mk, the file every build
% of hullkit reads: the C++ standard, -ffp-contract=off on every file (results
% must not depend on the compiler fusing a*b+c into one operation) and the
% vectoriser's flags on the batch files it lists.

  root = fileparts (mfilename ('fullpath'));
  if (nargin < 1 || isempty (folder))
    folder = fullfile (root, 'mex-build');
  end
  is_octave = exist ('OCTAVE_VERSION', 'builtin') ~= 0;
  if (nargin < 2 || isempty (kind))
    if (is_octave)
      kind = 'oct';
    else
      kind = 'mex';
    end
  end
  if (~ any (strcmp (kind, {'oct', 'mex'})) || (strcmp (kind, 'oct') && ~ is_octave))
    error ('build_hullkit:kind', ...
           'build_hullkit: the kind of module is ''mex'' (any host) or ''oct'' (GNU Octave only)');
  end
  oct = strcmp (kind, 'oct');
  if (~ is_octave)
    refuse_microsoft_compiler ();
  end
  flags = read_flags (fullfile (root, 'cmake', 'compile_flags.mk'));
  if (~ exist (folder, 'dir'))
    mkdir (folder);
  end

  % Every module body in modules/, each linked with the kernel libraries.
  bodies = dir (fullfile (root, 'modules', '*.cpp'));
  [~, modules] = cellfun (@fileparts, {bodies.name}, 'UniformOutput', false);

  objects_root = tempname ();
  mkdir (objects_root);
  cleanup = onCleanup (@() remove_folder (objects_root, is_octave));
  if (is_octave)
    % Octave's mex and mkoctfile reject MATLAB's CXXFLAGS=... argument and
    % would take a source file after an unknown option as that option's
    % value: the flags go through the environment instead, restored when done.
    saved_cxxflags = getenv ('CXXFLAGS');
    restore = onCleanup (@() setenv ('CXXFLAGS', saved_cxxflags));
    base_cxxflags = mkoctfile ('-p', 'CXXFLAGS');
  end

  extension = object_extension (is_octave);
  % What every compilation needs to know.
  build = struct ('root', root, 'flags', flags, 'is_octave', is_octave, 'oct', oct, ...
                  'extension', extension, 'base_cxxflags', '');
  if (is_octave)
    build.base_cxxflags = base_cxxflags;
  end

  % The host adapter this kind of module needs, beside what every host shares.
  if (oct)
    adapter = 'oct_adapter.cpp';
  else
    adapter = 'mex_adapter.cpp';
  end
  sources = struct ();
  for library = {'host', 'geometry', 'imaging', 'modules'}
    name = library{1};
    found = dir (fullfile (root, name, '*.cpp'));
    files = cellfun (@(f) [name '/' f], {found.name}, 'UniformOutput', false);
    if (strcmp (name, 'host'))
      files = files(~ ismember (files, {'host/mex_adapter.cpp', 'host/oct_adapter.cpp'}));
      files{end + 1} = ['host/' adapter]; %#ok<AGROW>
    end
    sources.(name) = files;
  end
  if (oct)
    % Each oct-file carries its help text, as Octave reads it from the help file.
    help_dir = fullfile (objects_root, 'help');
    mkdir (help_dir);
    addpath (fullfile (root, 'host'));
    unpath = onCleanup (@() rmpath (fullfile (root, 'host')));
    for i = 1:numel (modules)
      write_help_source (fullfile (root, 'octave', [modules{i} '.m']), ...
                         fullfile (help_dir, [modules{i} '_help.cpp']));
    end
  end

  % A line as each step starts: compiling takes a minute or more.
  say = @(varargin) progress (is_octave, varargin{:});
  objects = struct ();
  for library = fieldnames (sources)'
    name = library{1};
    say ('hullkit: compiling %s/ (%d files)\n', name, numel (sources.(name)));
    object_dir = fullfile (objects_root, name);
    mkdir (object_dir);
    list = {};
    for i = 1:numel (sources.(name))
      source = sources.(name){i};
      extra = '';
      if (any (strcmp (source, flags.HULLKIT_BATCH_SOURCES)))
        extra = strjoin (flags.HULLKIT_BATCH_FLAGS, ' ');
      end
      [~, stem] = fileparts (source);
      object = compile (build, fullfile (root, source), fullfile (object_dir, stem), extra);
      list{end + 1} = object; %#ok<AGROW>
    end
    objects.(name) = list;
  end

  for i = 1:numel (modules)
    name = modules{i};
    body = objects.modules(strcmp (objects.modules, ...
                                   fullfile (objects_root, 'modules', [name extension])));
    inputs = [body, objects.host, objects.geometry, objects.imaging];
    if (oct)
      help_object = compile (build, fullfile (help_dir, [name '_help.cpp']), ...
                             fullfile (help_dir, [name '_help']), '');
      % mkoctfile links an oct-file as Octave's own are linked.
      mkoctfile ('-o', fullfile (folder, [name '.oct']), inputs{:}, help_object);
    elseif (is_octave)
      mex ('-Wl,-Bsymbolic', '-o', fullfile (folder, [name '.' mexext()]), inputs{:});
    else
      linker = {};
      if (isunix () && ~ ismac ())
        % Each module binds its own copy of the shared helpers, as the CMake
        % build does (GNU linker only).
        linker = {'LDFLAGS=$LDFLAGS -Wl,-Bsymbolic'};
      end
      mex ('-largeArrayDims', linker{:}, inputs{:}, '-outdir', folder, '-output', name);
    end
    say ('hullkit: built %s.%s (%d of %d)\n', name, module_extension (oct), i, numel (modules));
  end

  % Help files beside the modules: the host reads a MEX file's help from
  % the .m file of the same name in the same folder.
  help_files = dir (fullfile (root, 'octave', '*.m'));
  for i = 1:numel (help_files)
    copyfile (fullfile (root, 'octave', help_files(i).name), folder);
  end

  fprintf ('hullkit: built %d modules (.%s) into %s\n', numel (modules), ...
           module_extension (oct), folder);
  fprintf ('add them to the path with:\n  addpath (''%s'')\n', folder);
  if (nargout == 0)
    clear folder;
  end
end

function object = compile (build, source, stem, extra)
  % Compiles one file with the common flags and EXTRA; returns the object.
  standard = ['-std=c++' build.flags.HULLKIT_CXX_STANDARD{1}];
  common = strjoin ([{standard}, build.flags.HULLKIT_RESULT_FLAGS], ' ');
  object = [stem build.extension];
  if (build.is_octave)
    setenv ('CXXFLAGS', [build.base_cxxflags ' ' common ' ' extra]);
    if (build.oct)
      mkoctfile ('-c', ['-I' build.root], '-DHULLKIT_HOST_OCT', source, '-o', object);
    else
      mex ('-c', ['-I' build.root], source, '-o', object);
    end
  else
    % MATLAB's mex takes compiler flags as NAME=value arguments.
    mex ('-c', '-largeArrayDims', ['-I' build.root], ['CXXFLAGS=$CXXFLAGS ' common], ...
         ['CXXOPTIMFLAGS=$CXXOPTIMFLAGS ' extra], source, '-outdir', fileparts (stem));
  end
end

function flags = read_flags (file)
  % The NAME = value lines of the flags file, each value split at blanks.
  text = fileread (file);
  lines = regexp (text, '^([A-Z_]+)[ \t]*=[ \t]*([^\r\n]*)', 'tokens', 'lineanchors');
  flags = struct ();
  for i = 1:numel (lines)
    flags.(lines{i}{1}) = regexp (strtrim (lines{i}{2}), '\s+', 'split');
  end
  needed = {'HULLKIT_CXX_STANDARD', 'HULLKIT_RESULT_FLAGS', 'HULLKIT_BATCH_SOURCES', ...
            'HULLKIT_BATCH_FLAGS'};
  for i = 1:numel (needed)
    if (~ isfield (flags, needed{i}))
      error ('build_hullkit:flags', 'build_hullkit: %s is missing from %s', needed{i}, file);
    end
  end
end

function refuse_microsoft_compiler ()
  % The kernels need GCC or Clang: the distance transform compares exact
  % fractions in 128-bit integers (__int128, which Microsoft's compiler does
  % not have), and the flags that keep results exact are written for GCC.
  compiler = mex.getCompilerConfigurations ('C++', 'Selected');
  if (isempty (compiler))
    error ('build_hullkit:noCompiler', ...
           'build_hullkit: no C++ compiler is selected for mex; run "mex -setup C++" first');
  end
  if (~ isempty (strfind (lower ([compiler(1).Manufacturer ' ' compiler(1).ShortName]), ...
                          'microsoft')) || strncmpi (compiler(1).ShortName, 'msvc', 4))
    error ('build_hullkit:compiler', ...
           ['build_hullkit: hullkit cannot be built with %s: it needs GCC or Clang (128-bit ' ...
            'integers and GCC''s floating-point flags). On Windows install MATLAB''s ' ...
            '"MinGW-w64 C/C++ Compiler" add-on and select it with "mex -setup C++".'], ...
           compiler(1).Name);
  end
end

function progress (is_octave, varargin)
  % Prints a progress line at once (Octave buffers its output otherwise).
  fprintf (varargin{:});
  if (is_octave)
    fflush (stdout);
  else
    drawnow ();
  end
end

function extension = module_extension (oct)
  if (oct)
    extension = 'oct';
  else
    extension = mexext ();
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
