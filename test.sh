#!/usr/bin/env bash
# Builds Kestrova with its tests (installing what is missing) and runs every test: once in a normal
# build, once more under AddressSanitizer and UndefinedBehaviorSanitizer, then the fuzzer for a minute.
#   ./test.sh --windows   instead cross-builds for Windows against the SDK of tools/windows/build-sdk.sh,
#                         runs the tests under Wine and packs the installer (README, "Windows").
set -euo pipefail
cd "$(dirname "$0")"

if [[ ${1:-} == --windows ]]; then
    tools/windows/build.sh build/windows || exit 1
    # Tests that do not pass under Wine yet are listed, each with its reason, in tests/wine-known-failures.txt;
    # they are left out here and named, so that everything else stays a gate.
    known=$(sed -e 's/#.*//' tests/wine-known-failures.txt | awk 'NF {print $1}' | paste -sd '|' -)
    echo "== tests under Wine"
    [[ -z $known ]] || echo "   not run, listed in tests/wine-known-failures.txt: ${known//|/, }"
    # Wine draws nothing here: the tests' windows are offscreen, as on Linux.
    QT_QPA_PLATFORM=offscreen ctest --test-dir build/windows --output-on-failure -j "$(nproc 2>/dev/null || echo 2)" \
        ${known:+-E "^($known)\$"} || { echo "error: tests failed under Wine in build/windows." >&2; exit 1; }
    if [[ -n $known ]]; then
        echo "Every Windows test passed under Wine but the $(tr '|' '\n' <<<"$known" | wc -l) listed in tests/wine-known-failures.txt."
    else
        echo "All Windows tests passed."
    fi
    exit 0
fi

tools/install-deps.sh build run test || exit 1

jobs=$(nproc 2>/dev/null || echo 2)
export QT_QPA_PLATFORM=offscreen

build_and_test() { # <build dir> <cmake options...>
    local dir=$1
    shift
    cmake -S . -B "$dir" -G Ninja "$@" >/dev/null || { echo "error: configuring $dir failed." >&2; return 1; }
    cmake --build "$dir" -j "$jobs" || { echo "error: building $dir failed." >&2; return 1; }
    ctest --test-dir "$dir" --output-on-failure -j "$jobs" || { echo "error: tests failed in $dir." >&2; return 1; }
}

echo "== tests"
build_and_test build/test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTROVA_BENCHMARKS=ON

echo "== tests under AddressSanitizer and UndefinedBehaviorSanitizer"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:suppressions=$PWD/tests/asan.supp"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
build_and_test build/asan -DCMAKE_BUILD_TYPE=Debug -DKESTROVA_SANITIZE=ON -DKESTROVA_BENCHMARKS=OFF

if [[ -d fuzz ]]; then
    echo "== fuzzing the page parser for 60 seconds"
    CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTROVA_FUZZ=ON \
        -DKESTROVA_TESTS=OFF >/dev/null || { echo "error: configuring the fuzz build failed." >&2; exit 1; }
    cmake --build build/fuzz --target fuzz_page_links -j "$jobs" || { echo "error: building the fuzzer failed." >&2; exit 1; }
    corpus=$(mktemp -d)
    trap 'rm -rf "$corpus"' EXIT
    build/fuzz/fuzz/fuzz_page_links -max_total_time=60 -max_len=65536 -print_final_stats=1 "$corpus" fuzz/corpus \
        || { echo "error: the fuzzer found a failure (see above)." >&2; exit 1; }
fi
echo "All tests passed."
