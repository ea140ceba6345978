# Cross build for 64-bit Windows with Debian's MinGW-w64 (g++-mingw-w64-x86-64):
#   cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DVIRDAL_STD_ONLY=ON
# With Qt and the other libraries cross-built into a prefix of their own
# (scripts/build-qt-mingw.sh prints it):
#   cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DCMAKE_PREFIX_PATH=PREFIX
# The POSIX-threads variant gives the full <thread>/<mutex>.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(_mingw x86_64-w64-mingw32)
find_program(CMAKE_C_COMPILER NAMES ${_mingw}-gcc-posix ${_mingw}-gcc REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${_mingw}-g++-posix ${_mingw}-g++ REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${_mingw}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${_mingw})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The prefixes of cross-built libraries are searched as roots first, and
# pkg-config reads only their .pc files, never the host's.
if(CMAKE_PREFIX_PATH)
  list(PREPEND CMAKE_FIND_ROOT_PATH ${CMAKE_PREFIX_PATH})
  set(_pc_dirs ${CMAKE_PREFIX_PATH})
  list(TRANSFORM _pc_dirs APPEND /lib/pkgconfig)
  string(REPLACE ";" ":" _pc_dirs "${_pc_dirs}")
  set(ENV{PKG_CONFIG_LIBDIR} "${_pc_dirs}")
  set(ENV{PKG_CONFIG_PATH} "")
endif()

# The std-only build links everything statically, so that its programs need
# no MinGW DLLs next to them. Qt for Windows is a set of DLLs on the shared
# MinGW runtime, and what links it uses that runtime too.
if(VIRDAL_STD_ONLY)
  set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
  set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
  set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
endif()
