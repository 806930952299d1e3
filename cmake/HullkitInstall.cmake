# Installation of the kernels' headers and libraries as a CMake package.
#
#   cmake --install <build> --prefix <prefix>
#
# gives <prefix>/include/hullkit/{geometry,imaging}/*.h (the API; not the
# internal/ folders), the static libraries
# hullkit_geometry and hullkit_imaging, and <prefix>/lib/cmake/hullkit with
# hullkitConfig.cmake, so that another project writes
#
#   find_package(hullkit REQUIRED)
#   target_link_libraries(app PRIVATE hullkit::geometry hullkit::imaging)
#
# The host bindings (host/, modules/) are not part of this package: they only
# make sense inside MATLAB or Octave.

include(CMakePackageConfigHelpers)

set(HULLKIT_INSTALL_CMAKEDIR "${CMAKE_INSTALL_LIBDIR}/cmake/hullkit")
set(hullkit_kernel_targets hullkit_geometry)
if(TARGET hullkit_imaging)
  list(APPEND hullkit_kernel_targets hullkit_imaging)
endif()

# The headers use C++17; a consumer compiles them with at least that.
foreach(target IN LISTS hullkit_kernel_targets)
  target_compile_features(${target} PUBLIC cxx_std_17)
endforeach()

install(TARGETS ${hullkit_kernel_targets}
  EXPORT hullkitTargets
  ARCHIVE DESTINATION "${CMAKE_INSTALL_LIBDIR}"
  LIBRARY DESTINATION "${CMAKE_INSTALL_LIBDIR}")

foreach(kernel_dir geometry imaging)
  if(TARGET hullkit_${kernel_dir})
    # internal/ holds the rules the kernels are built from: compiled into
    # the libraries, not part of the API.
    install(DIRECTORY "${PROJECT_SOURCE_DIR}/${kernel_dir}/"
      DESTINATION "${CMAKE_INSTALL_INCLUDEDIR}/hullkit/${kernel_dir}"
      FILES_MATCHING PATTERN "*.h"
      PATTERN "internal" EXCLUDE)
  endif()
endforeach()

install(EXPORT hullkitTargets
  NAMESPACE hullkit::
  FILE hullkitTargets.cmake
  DESTINATION "${HULLKIT_INSTALL_CMAKEDIR}")

configure_package_config_file(
  "${PROJECT_SOURCE_DIR}/cmake/hullkitConfig.cmake.in"
  "${PROJECT_BINARY_DIR}/hullkitConfig.cmake"
  INSTALL_DESTINATION "${HULLKIT_INSTALL_CMAKEDIR}")
# Before 1.0 a minor release may change the interface.
write_basic_package_version_file(
  "${PROJECT_BINARY_DIR}/hullkitConfigVersion.cmake"
  VERSION "${PROJECT_VERSION}"
  COMPATIBILITY SameMinorVersion)
install(FILES
  "${PROJECT_BINARY_DIR}/hullkitConfig.cmake"
  "${PROJECT_BINARY_DIR}/hullkitConfigVersion.cmake"
  DESTINATION "${HULLKIT_INSTALL_CMAKEDIR}")
install(FILES "${PROJECT_SOURCE_DIR}/COPYING" DESTINATION "${CMAKE_INSTALL_DOCDIR}")
