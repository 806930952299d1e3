# Installs the build tree into a scratch prefix, then configures, builds and
# runs the consumer project against that prefix alone.
#   cmake -DBUILD_DIR=<build> -DCONSUMER_DIR=<source> -DWORK_DIR=<scratch>
#         -DCXX=<compiler> -P cpp_consumer_test.cmake
function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    string(REPLACE ";" " " command "${ARGN}")
    message(FATAL_ERROR "failed (${status}): ${command}")
  endif()
endfunction()

file(REMOVE_RECURSE "${WORK_DIR}")
run("${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${WORK_DIR}/prefix")
# One source including every installed header on its own line: a header
# that needs one that is not installed (the kernels' internal/ rules) fails
# to compile.
file(GLOB installed_headers RELATIVE "${WORK_DIR}/prefix/include/hullkit"
     "${WORK_DIR}/prefix/include/hullkit/*/*.h")
if(NOT installed_headers)
  message(FATAL_ERROR "no headers installed under ${WORK_DIR}/prefix/include/hullkit")
endif()
set(every_header "")
foreach(header IN LISTS installed_headers)
  string(APPEND every_header "#include \"${header}\"\n")
endforeach()
file(WRITE "${WORK_DIR}/every_header.cpp" "${every_header}")
run("${CMAKE_COMMAND}" -S "${CONSUMER_DIR}" -B "${WORK_DIR}/build"
    "-DCMAKE_PREFIX_PATH=${WORK_DIR}/prefix" "-DCMAKE_CXX_COMPILER=${CXX}"
    "-DEVERY_HEADER=${WORK_DIR}/every_header.cpp")
run("${CMAKE_COMMAND}" --build "${WORK_DIR}/build")
run("${WORK_DIR}/build/consumer")
