#!/usr/bin/env bash
# Makes docs/halvex-limiter.png, the README's picture: the built editor with music playing through the
# limiter, drawn by the editor picture test (a deterministic band signal, synthetic display frames).
# The test program starts a private Xvfb for itself when DISPLAY is unset.
set -euo pipefail
cd "$(dirname "$0")/.."

preset=debug
if [ ! -f "build/$preset/build.ninja" ]; then
    cmake --preset "$preset"
fi
cmake --build --preset "$preset" --target halvex_tests --parallel 6

picture="build/$preset/tests/pictures/editor-music-820x600.png"
rm -f "$picture"
"build/$preset/tests/halvex_tests" --gtest_filter='TarvoEditorPictures.MusicThroughTheLimiterAtTheBaseSize'

if [ ! -s "$picture" ]; then
    echo "The test wrote no picture at $picture" >&2
    exit 1
fi

mkdir -p docs
cp "$picture" docs/halvex-limiter.png
echo "Wrote docs/halvex-limiter.png ($(stat -c %s docs/halvex-limiter.png) bytes)"
