# Installs the built library into a fresh prefix, then configures, builds and runs a small host
# project against it (find_package and the imported target only).
# Inputs: BUILD_DIR, WORK_DIR, CONSUMER_DIR, CXX_COMPILER, CXX_FLAGS.
file(REMOVE_RECURSE ${WORK_DIR})
set(prefix ${WORK_DIR}/prefix)

function(run_step what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${what} failed (${result}):\n${output}")
  endif()
  set(step_output "${output}" PARENT_SCOPE)
endfunction()

run_step("install" ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})
file(GLOB_RECURSE package_config ${prefix}/*/Q17VideoCaptureConfig.cmake)
if(NOT EXISTS ${prefix}/include/q17_video_capture.h OR NOT package_config)
  message(FATAL_ERROR "the public header or the package config is not installed")
endif()

run_step("configure" ${CMAKE_COMMAND} -S ${CONSUMER_DIR} -B ${WORK_DIR}/build -DCMAKE_PREFIX_PATH=${prefix}
         -DCMAKE_CXX_COMPILER=${CXX_COMPILER} "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}")
run_step("build" ${CMAKE_COMMAND} --build ${WORK_DIR}/build)
run_step("run" ${WORK_DIR}/build/q17_consumer)
if(NOT step_output MATCHES "devices: [1-9]" OR NOT step_output MATCHES "Q17 HD USB Camera")
  message(FATAL_ERROR "unexpected listing:\n${step_output}")
endif()
message(STATUS "${step_output}")
