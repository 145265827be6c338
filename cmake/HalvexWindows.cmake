# Windows specifics of the build (MinGW-w64 cross-build, scripts/build-windows.sh).
#
# Debian's JUCE has its bundled zlib, libpng and libjpeg removed and links the system's libraries
# only on Linux. For Windows the build script makes static MinGW builds of libpng and libjpeg from
# Debian's own source packages; zlib is Debian's libz-mingw-w64-dev.

find_package(ZLIB REQUIRED)
find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)

# JUCE's JPEG loader includes jpeglib with JPEG_INTERNALS, which wants libjpeg's jpegint.h.
find_path(HALVEX_JPEGINT_INCLUDE_DIR jpegint.h REQUIRED)

# Gives a target that compiles JUCE's juce_graphics (a shared-code target or a hosting program with
# its own JUCE copy) the image libraries that Debian's JUCE leaves out on Windows.
function(halvex_link_windows_image_libraries target)
    target_include_directories(${target} PRIVATE ${HALVEX_JPEGINT_INCLUDE_DIR})
    target_link_libraries(${target} PRIVATE PNG::PNG JPEG::JPEG ZLIB::ZLIB)
endfunction()
