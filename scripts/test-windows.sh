#!/usr/bin/env bash
# The Windows stage of CI: cross-builds the Windows bundle and the Windows test programs
# (scripts/build-windows.sh --tests) and runs them under Wine, in a private Wine prefix with a
# private home under build/windows/wine, on a private Xvfb. Pictures: build/windows/tests/windows/pictures.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD
stage_start=$(date +%s)

source scripts/lib/packages.sh
install_missing_packages wine64 xvfb xauth

bash scripts/build-windows.sh --tests
build_done=$(date +%s)

# Debian's `wine` wrapper wants the 32-bit Wine as well; the 64-bit loader runs our programs alone.
wine64=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver
wine_dir=$repo/build/windows/wine
tests_dir=$repo/build/windows/tests/windows

# Nothing of the real user's: Wine links the prefix's Documents, Desktop, ... and its Recycle Bin
# (the XDG trash) into HOME, so HOME is private too.
while IFS= read -r name; do unset "$name"; done < <(env | sed -n 's/^\(XDG_[A-Z_]*\)=.*/\1/p')
export HOME=$wine_dir/home
export WINEPREFIX=$wine_dir/prefix
export WINEARCH=win64
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=" # no Mono or Gecko install prompts
export HALVEX_PRIVATE_PROFILE=1               # the test programs refuse to run without it

xvfb_pid=
cleanup() {
    "$wineserver" -k >/dev/null 2>&1 || true
    if [ -n "$xvfb_pid" ]; then
        kill "$xvfb_pid" 2>/dev/null || true
        wait "$xvfb_pid" 2>/dev/null || true
    fi
}
trap cleanup EXIT

# The prefix is made once (wineboot) and kept while the Wine version stays the same.
wine_version=$("$wine64" --version)
if [ ! -f "$WINEPREFIX/.halvex-prefix" ] || [ "$(cat "$WINEPREFIX/.halvex-prefix")" != "$wine_version" ]; then
    rm -rf "$WINEPREFIX" "$HOME"
    mkdir -p "$HOME"
    DISPLAY= "$wine64" wineboot --init >/dev/null 2>&1
    "$wineserver" -w
    echo "$wine_version" >"$WINEPREFIX/.halvex-prefix"
fi
# A Wine server started without a display would keep the windowed runs below waiting.
"$wineserver" -k >/dev/null 2>&1 || true

# Every run starts from no user files: presets (Documents), settings (AppData), the Recycle Bin.
find "$HOME" -mindepth 1 -maxdepth 1 -exec rm -rf {} +
rm -rf "$WINEPREFIX"/drive_c/users/*/AppData/Roaming/Fenwar
rm -rf "$tests_dir/pictures"

display=
for n in $(seq 90 150); do
    if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then
        display=:$n
        break
    fi
done
[ -n "$display" ] || { echo "No free X display for Xvfb" >&2; exit 1; }
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp -noreset >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do
    [ -e "/tmp/.X11-unix/X${display#:}" ] && break
    sleep 0.1
done
export DISPLAY=$display

passed=0
failed=0
skipped=0
status=0
# Runs one test program under Wine; its report's counts are added to the stage's.
run_tests() {
    local program=$1 report tests failures skips
    shift
    report=$(mktemp --suffix=.xml)
    echo "== $(basename "$program") $* (Wine)"
    "$wine64" "$program" --gtest_brief=1 --gtest_output="xml:Z:${report//\//\\}" "$@" || status=1
    tests=$(sed -n 's/^<testsuites tests="\([0-9]*\)".*/\1/p' "$report" | head -n 1)
    failures=$(sed -n 's/^<testsuites [^>]* failures="\([0-9]*\)".*/\1/p' "$report" | head -n 1)
    if [ -z "$tests" ] || [ -z "$failures" ]; then
        echo "No test report from $(basename "$program")" >&2
        status=1
    else
        skips=$(grep -c '<skipped' "$report" || true)
        passed=$((passed + tests - failures - skips))
        failed=$((failed + failures))
        skipped=$((skipped + skips))
    fi
    rm -f "$report"
}

# The Linux unit tests that need nothing of Linux run here too, except:
not_on_windows=(
    # Hashes of the Linux build's renders; the Windows build's maths differ in the last bits (its
    # signal properties are the hosted tests' to check).
    '*LimiterReferenceRender*'
    # They look into the XDG trash; the Recycle Bin has its own tests (RecycleBinTest).
    'PresetManagerTest.DeleteMovesTheFileToTheTrash*'
    # Windows file names cannot hold a line break.
    'PresetFolderTest.ANameHoldingALineBreak*'
    # Makes its values with JUCE's toUpperCase, which on Windows (16-bit towupper) turns characters
    # above U+FFFF into others, lone surrogates among them, that no XML document may hold.
    'UntrustedXml.AnyAttributeTextThatJuceWritesReadsBackUnchanged'
    # Driven through real windows, focus and popup menus as on X11: under Wine they pass but wait
    # out their hang guards (several minutes); the editor in a real window is the hosted tests' part.
    'HeaderBarTest.*' 'PresetBrowserTest.*' 'SkinPictures.*' '*OnDesktop.*' 'TarvoEditorTest.*'
    'TarvoEditorPictures.*' 'KnobWindowTest.*' 'ScreenScrolling.*'
)
unit_filter=-$(IFS=:; echo "${not_on_windows[*]}")

host_tests=$tests_dir/halvex_windows_host_tests_artefacts/Release/halvex_windows_host_tests.exe
run_tests "$tests_dir/halvex_windows_tests.exe" --gtest_filter="$unit_filter"
# The editor pins the graphics libraries once per process: that test needs a process of its own.
run_tests "$host_tests" --gtest_filter=GraphicsLibraryPin.*
# HostedFactory reads the Linux library (.so, ModuleEntry); WindowsFactory is its Windows form.
run_tests "$host_tests" --gtest_filter=-HostedFactory.*:GraphicsLibraryPin.*

stage_end=$(date +%s)
echo "Windows stage: build $((build_done - stage_start)) s, tests under Wine $((stage_end - build_done)) s"
echo "Pictures: $tests_dir/pictures"
echo "windows: $passed passed, $failed failed, $skipped skipped"
exit $status
