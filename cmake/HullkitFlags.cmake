# Reads cmake/compile_flags.mk, the one file that holds the compiler flags
# every build of hullkit uses, into CMake variables of the same names
# (lists), and provides hullkit_batch_flags().

file(STRINGS "${CMAKE_CURRENT_LIST_DIR}/compile_flags.mk" hullkit_flag_lines
     REGEX "^[A-Z_]+ *= *")
foreach(line IN LISTS hullkit_flag_lines)
  string(REGEX REPLACE "^([A-Z_]+) *= *(.*)$" "\\1" name "${line}")
  string(REGEX REPLACE "^([A-Z_]+) *= *(.*)$" "\\2" value "${line}")
  separate_arguments(value UNIX_COMMAND "${value}")
  set(${name} ${value})
endforeach()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             "${CMAKE_CURRENT_LIST_DIR}/compile_flags.mk")
foreach(name HULLKIT_CXX_STANDARD HULLKIT_RESULT_FLAGS HULLKIT_BATCH_SOURCES HULLKIT_BATCH_FLAGS)
  if(NOT DEFINED ${name})
    message(FATAL_ERROR "hullkit: ${name} is missing from cmake/compile_flags.mk")
  endif()
endforeach()

# hullkit_batch_flags(): gives HULLKIT_BATCH_FLAGS to those files of
# HULLKIT_BATCH_SOURCES that lie in the calling directory.
function(hullkit_batch_flags)
  foreach(source IN LISTS HULLKIT_BATCH_SOURCES)
    get_filename_component(path "${PROJECT_SOURCE_DIR}/${source}" ABSOLUTE)
    get_filename_component(folder "${path}" DIRECTORY)
    if(folder STREQUAL CMAKE_CURRENT_SOURCE_DIR)
      set_source_files_properties("${path}" PROPERTIES COMPILE_OPTIONS "${HULLKIT_BATCH_FLAGS}")
    endif()
  endforeach()
endfunction()
