#!/usr/bin/env bash
# Cross-builds the Windows VST3 (64-bit) on Debian with MinGW-w64:
#   build/windows/HalvexLimiter_artefacts/Release/VST3/Halvex Limiter.vst3
# Installs the packages it needs (only the missing ones), builds static MinGW libpng and libjpeg
# from Debian's source packages once (kept in build/windows/deps), then the bundle.
#
#   bash scripts/build-windows.sh           the bundle
#   bash scripts/build-windows.sh --tests   the bundle and the Windows test programs (tests/windows)
#
# Safe to run again; a second run only rebuilds what changed.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD

build_tests=OFF
for arg in "$@"; do
    case "$arg" in
        --tests) build_tests=ON ;;
        *) echo "usage: $0 [--tests]" >&2; exit 2 ;;
    esac
done

jobs=${HALVEX_BUILD_JOBS:-6}
build_dir=$repo/build/windows
deps_dir=$build_dir/deps
prefix=$deps_dir/prefix
triple=x86_64-w64-mingw32

# --- Packages ---------------------------------------------------------------------------------
packages=(
    g++-mingw-w64-x86-64-posix binutils-mingw-w64 mingw-w64-x86-64-dev libz-mingw-w64-dev
    juce-modules-source cmake ninja-build patch dpkg-dev
)
[ "$build_tests" = ON ] && packages+=(googletest)

source scripts/lib/packages.sh
npm_packages=()
command -v npm >/dev/null 2>&1 || npm_packages=(nodejs npm)
install_missing_packages "${packages[@]}" "${npm_packages[@]}"

# The embedded fonts (pinned npm packages), unless a Linux build installed them already.
if [ ! -d node_modules/@expo-google-fonts ]; then
    npm ci --no-audit --no-fund
fi

# --- libpng and libjpeg for MinGW -------------------------------------------------------------
# Debian ships neither for MinGW, so they are built from Debian's own source packages, fetched with
# `apt-get source` through a private source list: the system's apt set-up stays as it is.
apt_dir=$deps_dir/apt
apt_options=(
    -o "Dir::Etc::SourceList=/dev/null"
    -o "Dir::Etc::SourceParts=$apt_dir/sources.list.d"
    -o "Dir::State::Lists=$apt_dir/lists"
    -o "Dir::Cache=$apt_dir/cache"
)

prepare_source_list() {
    [ -d "$apt_dir/lists" ] && ls "$apt_dir"/lists/*Sources* >/dev/null 2>&1 && return
    mkdir -p "$apt_dir/sources.list.d" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
    # The same archives as the system's binary sources, as source entries.
    local f
    for f in /etc/apt/sources.list.d/*.sources; do
        [ -e "$f" ] || continue
        sed 's/^Types:.*/Types: deb-src/' "$f" >"$apt_dir/sources.list.d/$(basename "$f")"
    done
    for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        [ -e "$f" ] || continue
        sed -n 's/^deb \(.*\)/deb-src \1/p' "$f" >"$apt_dir/sources.list.d/$(basename "$f" .list)-src.list"
    done
    apt-get "${apt_options[@]}" update
}

# Unpacks a Debian source package into $deps_dir/src (newest version the archives serve).
fetch_source() {
    local package=$1 version
    mkdir -p "$deps_dir/src"
    for version in $(apt-cache "${apt_options[@]}" showsrc "$package" | sed -n 's/^Version: //p' | sort -rV); do
        if (cd "$deps_dir/src" && apt-get "${apt_options[@]}" source "$package=$version" >/dev/null 2>&1); then
            echo "Fetched the source of $package $version"
            return 0
        fi
    done
    echo "Could not fetch the Debian source package $package" >&2
    return 1
}

source_tree() { find "$deps_dir/src" -mindepth 1 -maxdepth 1 -type d -name "$1-*" | sort -V | tail -n 1; }

build_dependency() {
    local name=$1 source=$2
    shift 2
    cmake -S "$source" -B "$deps_dir/build/$name" -G Ninja -Wno-dev \
        -DCMAKE_TOOLCHAIN_FILE="$repo/cmake/toolchains/mingw-w64-x86_64.cmake" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" "$@" >/dev/null
    cmake --build "$deps_dir/build/$name" --parallel "$jobs" >/dev/null
    cmake --install "$deps_dir/build/$name" >/dev/null
}

deps_stamp=$prefix/.halvex-deps
deps_recipe="libpng libjpeg-turbo static, jconfig boolean unconditional, jpegint.h, $(sha256sum "$0" | cut -c1-16)"
if [ ! -f "$deps_stamp" ] || [ "$(cat "$deps_stamp")" != "$deps_recipe" ]; then
    rm -rf "$deps_dir/src" "$deps_dir/build" "$prefix"
    prepare_source_list
    fetch_source libpng1.6
    fetch_source libjpeg-turbo

    build_dependency libpng "$(source_tree libpng1.6)" \
        -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF -DSKIP_INSTALL_PROGRAMS=ON \
        -DSKIP_INSTALL_FILES=ON -DZLIB_LIBRARY=/usr/$triple/lib/libz.a -DZLIB_INCLUDE_DIR=/usr/$triple/include

    jpeg_source=$(source_tree libjpeg-turbo)
    build_dependency libjpeg "$jpeg_source" \
        -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_SIMD=OFF -DWITH_TURBOJPEG=OFF -DWITH_JPEG8=OFF

    # JUCE's JPEG loader includes jpeglib with JPEG_INTERNALS inside a namespace of its own, after
    # <windows.h>: it needs the internal header, and jpeglib's `boolean` declared in that namespace
    # too. The Windows jconfig.h skips its typedef once rpcndr.h has one; both are unsigned char,
    # so declaring it again is harmless and keeps the library's own type.
    cp "$jpeg_source/jpegint.h" "$prefix/include/"
    jconfig=$prefix/include/jconfig.h
    grep -q '^#ifndef __RPCNDR_H__' "$jconfig" || { echo "Unexpected $jconfig: no rpcndr guard" >&2; exit 1; }
    sed -i -e '/^#ifndef __RPCNDR_H__/,/^#endif/{/^#ifndef __RPCNDR_H__/d;/^#endif/d}' "$jconfig"
    grep -q '^typedef unsigned char boolean;' "$jconfig" || { echo "Could not adjust $jconfig" >&2; exit 1; }

    echo "$deps_recipe" >"$deps_stamp"
fi

# --- The plug-in --------------------------------------------------------------------------------
cmake -S "$repo" -B "$build_dir" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$repo/cmake/toolchains/mingw-w64-x86_64.cmake" \
    -DHALVEX_WINDOWS_DEPS_PREFIX="$prefix" \
    -DJUCE_DIR="$(dirname "$(dpkg -L juce-modules-source | grep -m1 '/cmake/JUCE-[0-9.]*/JUCEConfig.cmake$')")" \
    -DCMAKE_BUILD_TYPE=Release \
    -DHALVEX_BUILD_TESTS=OFF -DHALVEX_BUILD_BENCHMARKS=OFF -DHALVEX_BUILD_WINDOWS_TESTS=$build_tests \
    -DHALVEX_GOOGLETEST_SOURCE_DIR=/usr/src/googletest
cmake --build "$build_dir" --parallel "$jobs"

bundle="$build_dir/HalvexLimiter_artefacts/Release/VST3/Halvex Limiter.vst3"
dll="$bundle/Contents/x86_64-win/Halvex Limiter.vst3"
[ -f "$dll" ] || { echo "The build made no $dll" >&2; exit 1; }

# A host loads the plug-in with nothing but Windows' own DLLs.
imports=$($triple-objdump -p "$dll" | sed -n 's/^\s*DLL Name: //p' | tr 'A-Z' 'a-z' | sort -u)
for name in $imports; do
    case "$name" in
        kernel32.dll | user32.dll | gdi32.dll | advapi32.dll | shell32.dll | ole32.dll | oleaut32.dll | \
            comdlg32.dll | imm32.dll | rpcrt4.dll | shlwapi.dll | version.dll | winmm.dll | wininet.dll | \
            ws2_32.dll | wsock32.dll | dxgi.dll | msvcrt.dll | opengl32.dll | comctl32.dll | uuid.dll) ;;
        *) echo "The plug-in imports $name, which is not a Windows system DLL" >&2; exit 1 ;;
    esac
done
echo "Built $bundle"
echo "It imports: $(echo $imports)"
