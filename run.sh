#!/usr/bin/env bash
# Builds Kestrova (installing what is missing) and starts it.
set -euo pipefail
cd "$(dirname "$0")"

tools/install-deps.sh build run || exit 1

if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
    echo "error: no display to show the window on (DISPLAY and WAYLAND_DISPLAY are unset)." >&2
    exit 1
fi

build_dir=build/run
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKESTROVA_TESTS=OFF >/dev/null ||
    { echo "error: configuring the build failed (see the messages above)." >&2; exit 1; }
cmake --build "$build_dir" --target kestrova ||
    { echo "error: the build failed (see the messages above)." >&2; exit 1; }
exec "$build_dir/kestrova" "$@"
