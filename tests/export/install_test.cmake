# Installs the built library into a fresh prefix, then configures, builds and runs a small host
# project against it (find_package with a version and the imported target only). With
# TOOLCHAIN_FILE the project is cross-built for Windows with that toolchain and CMAKE_PREFIX_PATH,
# as a user of the installed Windows tree does, and run under Wine (in the current Wine prefix)
# on the simulated devices registered from the installed tree.
# Inputs: BUILD_DIR, WORK_DIR, CONSUMER_DIR, VERSION (the library's), and CXX_COMPILER and
# CXX_FLAGS (host) or TOOLCHAIN_FILE and OBJDUMP (Windows).
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE ${WORK_DIR})
set(prefix ${WORK_DIR}/prefix)

function(run_step what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output
                  TIMEOUT 120)
  set(step_result "${result}" PARENT_SCOPE)
  set(step_output "${output}" PARENT_SCOPE)
  if(NOT result EQUAL 0 AND NOT what STREQUAL "")
    message(FATAL_ERROR "${what} failed (${result}):\n${output}")
  endif()
endfunction()

run_step("install" ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})
set(package_dir ${prefix}/lib/cmake/Q17VideoCapture)
set(installed include/q17_video_capture.h lib/cmake/Q17VideoCapture/Q17VideoCaptureConfig.cmake
    lib/cmake/Q17VideoCapture/Q17VideoCaptureConfigVersion.cmake)
if(TOOLCHAIN_FILE)
  # The DLL with its import library, module-definition file and symbols, and the simulated
  # devices' COM server.
  list(APPEND installed bin/Q17VideoCapture.dll bin/Q17VideoCapture.dll.debug lib/libQ17VideoCapture.dll.a
       lib/Q17VideoCapture.def bin/q17_simulated_devices.dll)
else()
  # The library under its SONAME, and the stand-in it imports from.
  string(REGEX MATCH "^[0-9]+" major "${VERSION}")
  list(APPEND installed lib/libQ17VideoCapture.so lib/libQ17VideoCapture.so.${major}
       lib/libQ17VideoCapture.so.${VERSION} lib/libq17_platform.so)
endif()
foreach(file IN LISTS installed)
  if(NOT EXISTS ${prefix}/${file})
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()
if(TOOLCHAIN_FILE)
  run_step("objdump" ${OBJDUMP} -h ${prefix}/bin/Q17VideoCapture.dll)
  if(step_output MATCHES "\\.debug_" OR NOT step_output MATCHES "\\.gnu_debuglink")
    message(FATAL_ERROR "the installed DLL is not stripped with a link to its symbols:\n${step_output}")
  endif()
endif()

if(TOOLCHAIN_FILE)
  set(toolchain_args -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN_FILE} -DCMAKE_EXE_LINKER_FLAGS=-static)
else()
  set(toolchain_args -DCMAKE_CXX_COMPILER=${CXX_COMPILER} "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}")
endif()
# Configures the consumer asking for REQUESTED; it must find the package exactly when ACCEPTED.
function(configure_consumer requested accepted)
  set(dir ${WORK_DIR}/build-${requested})
  run_step("" ${CMAKE_COMMAND} -S ${CONSUMER_DIR} -B ${dir} -DCMAKE_PREFIX_PATH=${prefix}
           -DQ17_REQUIRED_VERSION=${requested} ${toolchain_args})
  if(accepted AND NOT step_result EQUAL 0)
    message(FATAL_ERROR "asking for version ${requested} of ${VERSION} failed (${step_result}):\n${step_output}")
  elseif(NOT accepted AND (step_result EQUAL 0 OR NOT step_output MATCHES "version: ${VERSION}"))
    message(FATAL_ERROR "asking for version ${requested} of ${VERSION} did not fail as it should (${step_result}):\n${step_output}")
  endif()
endfunction()
string(REGEX MATCH "^([0-9]+)\\.([0-9]+)" _ "${VERSION}")
set(major ${CMAKE_MATCH_1})
math(EXPR next_major "${major} + 1")
math(EXPR next_minor "${CMAKE_MATCH_2} + 1")
configure_consumer(${VERSION} TRUE)
configure_consumer(${major} TRUE)
configure_consumer(${major}.${next_minor} FALSE)
configure_consumer(${next_major}.0 FALSE)
if(major GREATER 0)
  math(EXPR previous_major "${major} - 1")
  configure_consumer(${previous_major}.9 FALSE)
endif()

# The project as shipped asks for 1.0: built and run.
configure_consumer(1.0 TRUE)
run_step("build" ${CMAKE_COMMAND} --build ${WORK_DIR}/build-1.0)
if(TOOLCHAIN_FILE)
  run_step("winepath" winepath -w ${prefix}/bin/q17_simulated_devices.dll)
  string(STRIP "${step_output}" server)
  run_step("winepath" winepath -w ${prefix}/bin)
  string(STRIP "${step_output}" bin)
  run_step("register the simulated devices" wine regsvr32 /s ${server})
  # The DLL is found on the Windows search path.
  set(ENV{WINEPATH} "${bin}")
  run_step("" wine ${WORK_DIR}/build-1.0/q17_consumer.exe)
  set(result ${step_result})
  set(output "${step_output}")
  run_step("remove the simulated devices" wine regsvr32 /s /u ${server})
else()
  run_step("" ${WORK_DIR}/build-1.0/q17_consumer)
  set(result ${step_result})
  set(output "${step_output}")
endif()
if(NOT result EQUAL 0 OR NOT output MATCHES "devices: [1-9]" OR NOT output MATCHES "Q17 HD USB Camera")
  message(FATAL_ERROR "unexpected listing (${result}):\n${output}")
endif()
message(STATUS "${output}")
