# Cross-compiling for 64-bit Windows with Debian's MinGW-w64 (the posix thread model, which
# std::thread and std::mutex need).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${MINGW_TRIPLET}-windres)

# Headers and libraries come from the MinGW tree only, never from the build machine's.
set(CMAKE_FIND_ROOT_PATH /usr/${MINGW_TRIPLET})
# The cross-built libraries of scripts/build-windows-deps.sh (the windows-app preset), searched
# first, pkg-config's files included. CMake's own test projects get the folder passed on.
if(NOT VOCAREL_WINDOWS_DEPS AND DEFINED ENV{VOCAREL_WINDOWS_DEPS})
  set(VOCAREL_WINDOWS_DEPS "$ENV{VOCAREL_WINDOWS_DEPS}")
endif()
if(VOCAREL_WINDOWS_DEPS)
  list(PREPEND CMAKE_FIND_ROOT_PATH "${VOCAREL_WINDOWS_DEPS}")
  list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES VOCAREL_WINDOWS_DEPS)
  set(ENV{PKG_CONFIG_LIBDIR} "${VOCAREL_WINDOWS_DEPS}/lib/pkgconfig:/usr/${MINGW_TRIPLET}/lib/pkgconfig")
  set(ENV{PKG_CONFIG_PATH} "")
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Tests and other built programs run through Wine when one is installed.
find_program(VOCAREL_WINE_PROGRAM NAMES wine wine64)
if(VOCAREL_WINE_PROGRAM)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${VOCAREL_WINE_PROGRAM})
endif()
