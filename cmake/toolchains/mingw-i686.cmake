# Cross-build for 32-bit Windows with mingw-w64 (posix thread model, so the C++ threading
# library exists; the DLL links the runtime statically so it imports only system DLLs).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_C_COMPILER i686-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER i686-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER i686-w64-mingw32-windres)

# Cross-built dependencies are installed under this prefix by scripts/build_windows_deps.sh.
get_filename_component(_q17_root "${CMAKE_CURRENT_LIST_DIR}/../.." ABSOLUTE)
set(Q17_WINDOWS_DEPS_PREFIX "${_q17_root}/.deps/windows-i686/install" CACHE PATH "cross-built dependencies")
set(CMAKE_FIND_ROOT_PATH /usr/i686-w64-mingw32 "${Q17_WINDOWS_DEPS_PREFIX}")
# Searches stay inside these roots, so that nothing built for the host is taken. The prefixes a
# project names in CMAKE_PREFIX_PATH (the variable or the environment's, e.g. an installed
# Q17VideoCapture tree) hold Windows files too: they are roots as well, searched as they are.
set(_q17_prefixes ${CMAKE_PREFIX_PATH})
if(DEFINED ENV{CMAKE_PREFIX_PATH})
  string(REPLACE ":" ";" _q17_environment_prefixes "$ENV{CMAKE_PREFIX_PATH}")
  list(APPEND _q17_prefixes ${_q17_environment_prefixes})
endif()
list(APPEND CMAKE_FIND_ROOT_PATH ${_q17_prefixes})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_C_FLAGS_INIT "-msse2")
set(CMAKE_CXX_FLAGS_INIT "-msse2")
