# Finds the host whose MEX interface the modules are built against and
# provides hullkit_add_module(). MATLAB is preferred when CMake finds it;
# otherwise Octave's headers are located through mkoctfile.
#
# Sets HULLKIT_HOST to "MATLAB", "Octave" or "" (no host found) and
# HULLKIT_MODULE_DIR to the folder that receives every built module and its
# help file: the one folder a user adds to the host's path.

set(HULLKIT_MODULE_DIR "${CMAKE_BINARY_DIR}/mex")
set(HULLKIT_HELP_DIR "${CMAKE_SOURCE_DIR}/octave")
set(HULLKIT_HOST "")

option(HULLKIT_PREFER_OCTAVE "Build for Octave even when MATLAB is found" OFF)

if(NOT HULLKIT_PREFER_OCTAVE)
  find_package(Matlab QUIET COMPONENTS MX_LIBRARY)
endif()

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
      message(STATUS "hullkit: ${reason}; building MEX files for Octave "
                     "(${HULLKIT_OCTAVE_INCLUDE_DIR})")
    endif()
  endif()
  if(NOT HULLKIT_HOST)
    message(WARNING "hullkit: neither MATLAB nor Octave's mex.h was found; "
                    "only the C++ kernels are built. "
                    "On Debian: apt-get install octave liboctave-dev")
  endif()
endif()

# The host's headers, as an interface target every gateway links.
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

# hullkit_add_module(<name> SOURCES <files...> LINK <targets...>)
# Builds <name>.<mexext> into HULLKIT_MODULE_DIR and copies its help file
# octave/<name>.m beside it.
function(hullkit_add_module name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINK" ${ARGN})
  if(HULLKIT_HOST STREQUAL "MATLAB")
    # MODULE: a loadable file, whose output folder is LIBRARY_OUTPUT_DIRECTORY
    # on every platform; the name and extension (mexext) come from FindMatlab.
    matlab_add_mex(NAME ${name} MODULE SRC ${ARG_SOURCES}
                   LINK_TO ${ARG_LINK} hullkit_host_api R2017b)
    set_target_properties(${name} PROPERTIES LIBRARY_OUTPUT_DIRECTORY "${HULLKIT_MODULE_DIR}")
  else()
    add_library(${name} MODULE ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LINK} hullkit_host_api)
    set_target_properties(${name} PROPERTIES
      PREFIX "" SUFFIX ".mex"
      LIBRARY_OUTPUT_DIRECTORY "${HULLKIT_MODULE_DIR}")
    target_link_options(${name} PRIVATE -Wl,-Bsymbolic)
  endif()
  set(help "${HULLKIT_HELP_DIR}/${name}.m")
  if(EXISTS "${help}")
    add_custom_command(OUTPUT "${HULLKIT_MODULE_DIR}/${name}.m"
      COMMAND ${CMAKE_COMMAND} -E copy "${help}" "${HULLKIT_MODULE_DIR}/${name}.m"
      DEPENDS "${help}" COMMENT "Help file ${name}.m")
    add_custom_target(${name}_help ALL DEPENDS "${HULLKIT_MODULE_DIR}/${name}.m")
    add_dependencies(${name} ${name}_help)
  endif()
endfunction()

# The overview (help hullkit in both hosts, and MATLAB's Contents.m) lands
# beside the modules as well.
if(HULLKIT_HOST)
  set(overview_files "")
  foreach(file hullkit.m Contents.m)
    add_custom_command(OUTPUT "${HULLKIT_MODULE_DIR}/${file}"
      COMMAND ${CMAKE_COMMAND} -E copy "${HULLKIT_HELP_DIR}/${file}" "${HULLKIT_MODULE_DIR}/${file}"
      DEPENDS "${HULLKIT_HELP_DIR}/${file}" COMMENT "Help file ${file}")
    list(APPEND overview_files "${HULLKIT_MODULE_DIR}/${file}")
  endforeach()
  add_custom_target(hullkit_overview_help ALL DEPENDS ${overview_files})
endif()
