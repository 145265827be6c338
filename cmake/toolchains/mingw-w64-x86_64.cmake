# Cross-build for 64-bit Windows with Debian's MinGW-w64 (posix-thread compilers: std::thread and
# std::mutex need them). Used by scripts/build-windows.sh; the deps prefix (libpng, libjpeg) comes in
# through HALVEX_WINDOWS_DEPS_PREFIX.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(halvex_mingw_triple x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${halvex_mingw_triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${halvex_mingw_triple}-g++-posix)
set(CMAKE_RC_COMPILER ${halvex_mingw_triple}-windres)

# Variables a toolchain file reads must reach try_compile projects too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES HALVEX_WINDOWS_DEPS_PREFIX)

set(CMAKE_FIND_ROOT_PATH /usr/${halvex_mingw_triple})
if(HALVEX_WINDOWS_DEPS_PREFIX)
    list(APPEND CMAKE_FIND_ROOT_PATH "${HALVEX_WINDOWS_DEPS_PREFIX}")
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# JUCE's package config is the build machine's (its juceaide runs here); JUCE_DIR points at it.
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)

# The C and C++ runtimes go inside each binary, so a host loads the plug-in with nothing but
# Windows' own DLLs. CMake's default Windows libraries (gdi32, user32, ...) stay as they are.
foreach(kind EXE SHARED MODULE)
    set(CMAKE_${kind}_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
endforeach()
