#!/usr/bin/env bash
# Cross-builds kestrova.exe, kestrova-find.exe and the tests for Windows against the SDK that
# tools/windows/build-sdk.sh made, and packs the installer and the portable zip:
#   tools/windows/build.sh [build dir]        (default build/windows)
# The programs and the tests are in the build dir; Kestrova-<version>-win64.exe and .zip too.
set -euo pipefail
cd "$(dirname "$0")/../.."

dir=${1:-build/windows}
jobs=$(nproc 2>/dev/null || echo 2)

tools/install-deps.sh build windows-build windows-test || exit 1
if ! sdk=$(tools/windows/build-sdk.sh --print); then
    echo "error: there is no Windows SDK on this machine. tools/windows/build-sdk.sh builds it from Debian's" >&2
    echo "       source packages (once; about 50 minutes on two cores)." >&2
    exit 1
fi
echo "Windows SDK: $sdk"

cmake -S . -B "$dir" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64.cmake" -DCMAKE_PREFIX_PATH="$sdk" \
    -DCMAKE_BUILD_TYPE=Release -DKESTROVA_BENCHMARKS=OFF >/dev/null ||
    { echo "error: configuring $dir failed." >&2; exit 1; }
cmake --build "$dir" -j "$jobs" || { echo "error: building $dir failed." >&2; exit 1; }
(cd "$dir" && cpack -C Release >cpack.log 2>&1) ||
    { tail -n 20 "$dir/cpack.log" >&2; echo "error: packing the installer failed (whole log: $dir/cpack.log)." >&2; exit 1; }
ls -l "$dir"/Kestrova-*-win64.exe "$dir"/Kestrova-*-win64.zip | awk '{print "packed: " $NF " (" $5 " bytes)"}'
