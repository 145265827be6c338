#!/usr/bin/env bash
# Installs every package the build needs, builds the tests (Debug) and the shipped bundle (Release),
# and installs the bundle into ~/.vst3. Safe to run again.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
    juce-modules-source g++ cmake ninja-build pkg-config
    libfreetype-dev libpng-dev libjpeg-dev zlib1g-dev
    libx11-dev libxext-dev libxrender-dev libxinerama-dev libxrandr-dev libxcursor-dev libxtst-dev
    libgtest-dev libgmock-dev libbenchmark-dev libebur128-dev
    xvfb xauth x11-utils patch clang-format
)

source scripts/lib/packages.sh
npm_packages=()
command -v npm >/dev/null 2>&1 || npm_packages=(nodejs npm)
install_missing_packages "${packages[@]}" "${npm_packages[@]}"

# Embedded fonts come pinned from the npm registry (package.json and its lock file).
if [ -f package-lock.json ]; then
    npm ci --no-audit --no-fund
fi

cmake --preset debug
cmake --build --preset debug --parallel 12
cmake --preset release
cmake --build --preset release --parallel 12

bundle="build/release/HalvexLimiter_artefacts/Release/VST3/Halvex Limiter.vst3"
mkdir -p "$HOME/.vst3"
rm -rf "$HOME/.vst3/Halvex Limiter.vst3"
cp -r "$bundle" "$HOME/.vst3/"
echo "Installed $HOME/.vst3/Halvex Limiter.vst3"
