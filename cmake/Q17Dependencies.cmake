# libyuv and libjpeg-turbo as three targets for both builds:
#   q17::yuv        libyuv with its motion-JPEG support (links q17::jpeg after itself)
#   q17::jpeg       libjpeg-turbo's libjpeg
#   q17::turbojpeg  libjpeg-turbo's TurboJPEG interface
# Host: Debian's libyuv-dev, libjpeg62-turbo-dev and libturbojpeg0-dev (shared libraries).
# Windows: the static libraries that scripts/build_windows_deps.sh installs under
# Q17_WINDOWS_DEPS_PREFIX (the toolchain file puts that prefix on the find root).

include_guard(GLOBAL)

function(q17_find_dependency_parts)
  if(Q17_WINDOWS)
    set(hint "run scripts/build_windows_deps.sh first")
    set(libjpeg_names libjpeg.a)
    set(libturbojpeg_names libturbojpeg.a)
    set(libyuv_names libyuv.a)
  else()
    set(hint "install libyuv-dev, libjpeg62-turbo-dev and libturbojpeg0-dev (scripts/install_deps.sh)")
    set(libjpeg_names jpeg)
    set(libturbojpeg_names turbojpeg)
    set(libyuv_names yuv)
  endif()

  find_path(Q17_YUV_INCLUDE_DIR libyuv.h)
  find_path(Q17_JPEG_INCLUDE_DIR jpeglib.h)
  find_path(Q17_TURBOJPEG_INCLUDE_DIR turbojpeg.h)
  find_library(Q17_YUV_LIBRARY NAMES ${libyuv_names})
  find_library(Q17_JPEG_LIBRARY NAMES ${libjpeg_names})
  find_library(Q17_TURBOJPEG_LIBRARY NAMES ${libturbojpeg_names})
  foreach(var Q17_YUV_INCLUDE_DIR Q17_JPEG_INCLUDE_DIR Q17_TURBOJPEG_INCLUDE_DIR
              Q17_YUV_LIBRARY Q17_JPEG_LIBRARY Q17_TURBOJPEG_LIBRARY)
    if(NOT ${var})
      message(FATAL_ERROR "${var} not found: ${hint}")
    endif()
  endforeach()
endfunction()

q17_find_dependency_parts()

if(Q17_WINDOWS)
  set(_q17_dependency_kind STATIC)
else()
  set(_q17_dependency_kind UNKNOWN)
endif()

add_library(q17::jpeg ${_q17_dependency_kind} IMPORTED GLOBAL)
set_target_properties(q17::jpeg PROPERTIES
  IMPORTED_LOCATION "${Q17_JPEG_LIBRARY}"
  INTERFACE_INCLUDE_DIRECTORIES "${Q17_JPEG_INCLUDE_DIR}")

add_library(q17::turbojpeg ${_q17_dependency_kind} IMPORTED GLOBAL)
set_target_properties(q17::turbojpeg PROPERTIES
  IMPORTED_LOCATION "${Q17_TURBOJPEG_LIBRARY}"
  INTERFACE_INCLUDE_DIRECTORIES "${Q17_TURBOJPEG_INCLUDE_DIR}")

# libyuv decodes motion JPEG through libjpeg, so libjpeg follows it on every link line.
add_library(q17::yuv ${_q17_dependency_kind} IMPORTED GLOBAL)
set_target_properties(q17::yuv PROPERTIES
  IMPORTED_LOCATION "${Q17_YUV_LIBRARY}"
  INTERFACE_INCLUDE_DIRECTORIES "${Q17_YUV_INCLUDE_DIR}"
  INTERFACE_LINK_LIBRARIES q17::jpeg)

# A libyuv built without JPEG support lacks its motion-JPEG entry point and would refuse every
# MJPEG frame: fail at configure time instead.
if(NOT DEFINED Q17_YUV_HAS_JPEG)
  include(CheckCXXSourceCompiles)
  include(CMakePushCheckState)
  cmake_push_check_state(RESET)
  set(CMAKE_REQUIRED_INCLUDES "${Q17_YUV_INCLUDE_DIR}")
  set(CMAKE_REQUIRED_LIBRARIES "${Q17_YUV_LIBRARY}" "${Q17_JPEG_LIBRARY}")
  if(Q17_WINDOWS)
    list(APPEND CMAKE_REQUIRED_LINK_OPTIONS -static -static-libgcc -static-libstdc++)
  endif()
  check_cxx_source_compiles([=[
    #include "libyuv/convert.h"
    int main(int argc, char**) {
      int width = 0, height = 0;
      return libyuv::MJPGSize(nullptr, static_cast<size_t>(argc), &width, &height);
    }
  ]=] Q17_YUV_HAS_JPEG)
  cmake_pop_check_state()
endif()
if(NOT Q17_YUV_HAS_JPEG)
  message(FATAL_ERROR "libyuv at ${Q17_YUV_LIBRARY} has no JPEG support (MJPGSize does not link)")
endif()
