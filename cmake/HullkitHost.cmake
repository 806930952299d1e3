# Finds the host the modules are built for and provides hullkit_add_module().
# MATLAB is preferred when CMake finds it (MEX files); otherwise Octave is
# located through mkoctfile, and every module is built twice from the same
# body: as a MEX file and as an oct-file of Octave's native interface.
#
# Sets
#   HULLKIT_HOST          "MATLAB", "Octave" or "" (no host found)
#   HULLKIT_MODULE_DIR    build/mex: every built module and its help file, the
#                         one folder a user adds to the host's path (with
#                         Octave it holds <name>.mex and <name>.oct; Octave
#                         calls the .oct)
#   HULLKIT_MEX_ONLY_DIR  build/mex-only (Octave only): the MEX files and help
#                         files alone, so that the tests can run the MEX build
#                         through Octave as well
#   HULLKIT_BUILD_OCT     ON when the oct-files are built

set(HULLKIT_MODULE_DIR "${CMAKE_BINARY_DIR}/mex")
set(HULLKIT_MEX_ONLY_DIR "${CMAKE_BINARY_DIR}/mex-only")
set(HULLKIT_HELP_DIR "${CMAKE_SOURCE_DIR}/octave")
set(HULLKIT_HOST "")
set(HULLKIT_BUILD_OCT OFF)

option(HULLKIT_PREFER_OCTAVE "Build for Octave even when MATLAB is found" OFF)

if(NOT HULLKIT_PREFER_OCTAVE)
  find_package(Matlab QUIET COMPONENTS MX_LIBRARY)
endif()

# mkoctfile -p <variable>, as a CMake list.
function(hullkit_mkoctfile_value variable out)
  execute_process(COMMAND "${HULLKIT_MKOCTFILE}" -p ${variable}
                  OUTPUT_VARIABLE value ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
  separate_arguments(value UNIX_COMMAND "${value}")
  set(${out} "${value}" PARENT_SCOPE)
endfunction()

if(Matlab_FOUND)
  set(HULLKIT_HOST "MATLAB")
  message(STATUS "hullkit: building MEX files for MATLAB (${Matlab_ROOT_DIR})")
else()
  find_program(HULLKIT_MKOCTFILE NAMES mkoctfile)
  if(HULLKIT_MKOCTFILE)
    execute_process(COMMAND "${HULLKIT_MKOCTFILE}" -p OCTINCLUDEDIR
                    OUTPUT_VARIABLE HULLKIT_OCTAVE_INCLUDE_DIR
                    OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(EXISTS "${HULLKIT_OCTAVE_INCLUDE_DIR}/mex.h")
      set(HULLKIT_HOST "Octave")
      if(HULLKIT_PREFER_OCTAVE)
        set(reason "HULLKIT_PREFER_OCTAVE is set")
      else()
        set(reason "MATLAB not found")
      endif()
      # The oct-files' help text is written by Octave itself.
      find_program(HULLKIT_OCTAVE_CLI NAMES octave-cli octave)
      if(HULLKIT_OCTAVE_CLI AND EXISTS "${HULLKIT_OCTAVE_INCLUDE_DIR}/oct.h")
        set(HULLKIT_BUILD_OCT ON)
        message(STATUS "hullkit: ${reason}; building MEX files and oct-files for Octave "
                       "(${HULLKIT_OCTAVE_INCLUDE_DIR})")
      else()
        message(STATUS "hullkit: ${reason}; building MEX files for Octave "
                       "(${HULLKIT_OCTAVE_INCLUDE_DIR}); no oct-files: octave-cli or oct.h "
                       "not found")
      endif()
    endif()
  endif()
  if(NOT HULLKIT_HOST)
    message(WARNING "hullkit: neither MATLAB nor Octave's mex.h was found; "
                    "only the C++ kernels are built. "
                    "On Debian: apt-get install octave liboctave-dev")
  endif()
endif()

# The host's MEX headers, as an interface target every MEX gateway links.
if(HULLKIT_HOST STREQUAL "Octave")
  add_library(hullkit_host_api INTERFACE)
  target_include_directories(hullkit_host_api SYSTEM INTERFACE
                             "${HULLKIT_OCTAVE_INCLUDE_DIR}"
                             "${HULLKIT_OCTAVE_INCLUDE_DIR}/..")
  # The symbols of the MEX interface are resolved from the running Octave.
  # MX_HAS_INTERLEAVED_COMPLEX stays 0 (the classic separate-complex API),
  # which is the default of both hosts' C API.
elseif(HULLKIT_HOST STREQUAL "MATLAB")
  add_library(hullkit_host_api INTERFACE)
  # host/ is compiled outside matlab_add_mex: give it the same view of the
  # headers as the modules (a MEX file, the classic separate-complex API).
  target_include_directories(hullkit_host_api SYSTEM INTERFACE "${Matlab_INCLUDE_DIRS}")
  target_compile_definitions(hullkit_host_api INTERFACE
                             MATLAB_MEX_FILE MATLAB_DEFAULT_RELEASE=R2017b)
endif()

# Octave's native interface: its headers (<octave/oct.h>), and the link of an
# oct-file as mkoctfile makes it (DL_LDFLAGS, OCT_LINK_DEPS, OCT_LINK_OPTS).
# Debian's Octave links its own oct-files without liboctinterp, whose symbols
# come from the running Octave, and mkoctfile's OCT_LINK_DEPS is empty there.
if(HULLKIT_BUILD_OCT)
  add_library(hullkit_octave_api INTERFACE)
  target_include_directories(hullkit_octave_api SYSTEM INTERFACE
                             "${HULLKIT_OCTAVE_INCLUDE_DIR}/.."
                             "${HULLKIT_OCTAVE_INCLUDE_DIR}")
  target_compile_definitions(hullkit_octave_api INTERFACE HULLKIT_HOST_OCT)
  hullkit_mkoctfile_value(DL_LDFLAGS oct_dl_ldflags)
  hullkit_mkoctfile_value(OCT_LINK_DEPS oct_link_deps)
  hullkit_mkoctfile_value(OCT_LINK_OPTS oct_link_opts)
  list(REMOVE_ITEM oct_dl_ldflags -shared)  # CMake's MODULE libraries are shared already
  set(HULLKIT_OCT_LINK_OPTIONS ${oct_dl_ldflags} ${oct_link_opts})
  set(HULLKIT_OCT_LINK_LIBRARIES ${oct_link_deps})
endif()

# Copies a help file of octave/ into every module folder of this build.
function(hullkit_copy_help file target)
  set(outputs "")
  set(folders "${HULLKIT_MODULE_DIR}")
  if(HULLKIT_HOST STREQUAL "Octave")
    list(APPEND folders "${HULLKIT_MEX_ONLY_DIR}")
  endif()
  foreach(folder IN LISTS folders)
    add_custom_command(OUTPUT "${folder}/${file}"
      COMMAND ${CMAKE_COMMAND} -E copy "${HULLKIT_HELP_DIR}/${file}" "${folder}/${file}"
      DEPENDS "${HULLKIT_HELP_DIR}/${file}" COMMENT "Help file ${file}")
    list(APPEND outputs "${folder}/${file}")
  endforeach()
  add_custom_target(${target} ALL DEPENDS ${outputs})
endfunction()

# hullkit_add_module(<name> SOURCES <files...> LINK <targets...>)
# Builds the module body in SOURCES (which defines its entry point with
# HULLKIT_MODULE, host/module_entry.h) as <name>.<mexext> (target <name>) and,
# for Octave, as <name>.oct (target <name>_oct), both into HULLKIT_MODULE_DIR,
# with a copy of the MEX file in HULLKIT_MEX_ONLY_DIR; copies the help file
# octave/<name>.m beside them.
function(hullkit_add_module name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINK" ${ARGN})
  if(HULLKIT_HOST STREQUAL "MATLAB")
    # MODULE: a loadable file, whose output folder is LIBRARY_OUTPUT_DIRECTORY
    # on every platform; the name and extension (mexext) come from FindMatlab.
    matlab_add_mex(NAME ${name} MODULE SRC ${ARG_SOURCES}
                   LINK_TO ${ARG_LINK} hullkit_host_mex hullkit_host_api R2017b)
    set_target_properties(${name} PROPERTIES LIBRARY_OUTPUT_DIRECTORY "${HULLKIT_MODULE_DIR}")
  else()
    add_library(${name} MODULE ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LINK} hullkit_host_mex hullkit_host_api)
    set_target_properties(${name} PROPERTIES
      PREFIX "" SUFFIX ".mex"
      LIBRARY_OUTPUT_DIRECTORY "${HULLKIT_MODULE_DIR}")
    target_link_options(${name} PRIVATE -Wl,-Bsymbolic)
    add_custom_command(TARGET ${name} POST_BUILD
      COMMAND ${CMAKE_COMMAND} -E make_directory "${HULLKIT_MEX_ONLY_DIR}"
      COMMAND ${CMAKE_COMMAND} -E copy "$<TARGET_FILE:${name}>" "${HULLKIT_MEX_ONLY_DIR}/"
      VERBATIM)
  endif()

  set(help "${HULLKIT_HELP_DIR}/${name}.m")
  if(EXISTS "${help}")
    hullkit_copy_help(${name}.m ${name}_help)
    add_dependencies(${name} ${name}_help)
  endif()

  if(HULLKIT_BUILD_OCT)
    if(NOT EXISTS "${help}")
      message(FATAL_ERROR "hullkit: ${name} has no help file ${help}; the oct-file needs one")
    endif()
    set(help_source "${CMAKE_CURRENT_BINARY_DIR}/${name}_help.cpp")
    add_custom_command(OUTPUT "${help_source}"
      COMMAND "${HULLKIT_OCTAVE_CLI}" --no-history --no-gui --norc --quiet --eval
              "addpath('${PROJECT_SOURCE_DIR}/host'); write_help_source('${help}', '${help_source}')"
      DEPENDS "${help}" "${PROJECT_SOURCE_DIR}/host/write_help_source.m"
      COMMENT "Help text of ${name}.oct" VERBATIM)
    add_library(${name}_oct MODULE ${ARG_SOURCES} "${help_source}")
    target_link_libraries(${name}_oct PRIVATE ${ARG_LINK} hullkit_host_oct hullkit_octave_api
                          ${HULLKIT_OCT_LINK_LIBRARIES})
    target_link_options(${name}_oct PRIVATE ${HULLKIT_OCT_LINK_OPTIONS})
    set_target_properties(${name}_oct PROPERTIES
      OUTPUT_NAME ${name} PREFIX "" SUFFIX ".oct"
      LIBRARY_OUTPUT_DIRECTORY "${HULLKIT_MODULE_DIR}")
    if(TARGET ${name}_help)
      add_dependencies(${name}_oct ${name}_help)
    endif()
  endif()
endfunction()

# The overview (help hullkit in both hosts, and MATLAB's Contents.m) lands
# beside the modules as well.
if(HULLKIT_HOST)
  hullkit_copy_help(hullkit.m hullkit_overview_help)
  hullkit_copy_help(Contents.m hullkit_contents_help)
  # what every help file calls when its compiled module is missing
  hullkit_copy_help(hullkit_not_built.m hullkit_not_built_help)
endif()

# The example model and its depth frame: plain functions beside the modules.
if(HULLKIT_HOST)
  foreach(example hullkit_hand hullkit_depth_frame)
    hullkit_copy_help(${example}.m ${example}_example)
  endforeach()
endif()
