#!/usr/bin/env bash
# Installs the Debian packages a build needs, asking apt only for those that are missing.
# Usage: tools/install-deps.sh <group>...   groups: build, run, test, tools, windows-build, windows-test
set -uo pipefail

declare -A groups=(
    [build]="cmake ninja-build g++ pkg-config qt6-base-dev qt6-base-dev-tools libmodest-dev libicu-dev libfontconfig-dev"
    # The window: Qt's platform plugins, xdg-open, the system's Chromium (the hidden browser that runs the
    # engines' scripts), Chinese faces (a serif and a sans) and Qt's own Chinese texts.
    [run]="qt6-qpa-plugins xdg-utils chromium fonts-noto-cjk fonts-arphic-uming fonts-wqy-microhei qt6-translations-l10n"
    [test]="zlib1g-dev python3 chromium libnss3-tools qt6-qpa-plugins fonts-arphic-uming fonts-wqy-microhei libbenchmark-dev clang libclang-rt-14-dev desktop-file-utils appstream dpkg-dev file groff-base man-db"
    [tools]="xvfb xauth xdotool chromium python3 python3-lxml python3-bs4"
    # The Windows build: the cross compiler (posix threads), Debian's source tools, Wine and NSIS.
    [windows-build]="g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 mingw-w64-tools dpkg-dev make perl python3"
    [windows-test]="wine64 wine xvfb xauth nsis zip unzip fonts-wqy-microhei"
)

wanted=()
for group in "$@"; do
    [[ -n "${groups[$group]+set}" ]] || { echo "install-deps: unknown group '$group'" >&2; exit 2; }
    for package in ${groups[$group]}; do
        status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null)
        [[ "$status" == "install ok installed" ]] || wanted+=("$package")
    done
done
[[ ${#wanted[@]} -eq 0 ]] && exit 0

echo "Installing missing packages: ${wanted[*]}"
if [[ $(id -u) -eq 0 ]]; then
    as_root=()
elif command -v sudo >/dev/null 2>&1; then
    as_root=(sudo)
else
    echo "error: these packages are missing and this user cannot install them (not root, no sudo): ${wanted[*]}" >&2
    exit 1
fi

log=$(mktemp)
trap 'rm -f "$log"' EXIT
if ! "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=900 install -y --no-install-recommends "${wanted[@]}" >"$log" 2>&1; then
    # The package lists may simply be stale or absent on a fresh machine: refresh once and retry.
    if ! "${as_root[@]}" apt-get -o DPkg::Lock::Timeout=900 update >>"$log" 2>&1 ||
        ! "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=900 install -y --no-install-recommends "${wanted[@]}" >>"$log" 2>&1; then
        echo "error: could not install ${wanted[*]} with apt-get (is the Debian package archive reachable?)." >&2
        echo "       last lines of apt's output:" >&2
        tail -n 3 "$log" | sed 's/^/       /' >&2
        exit 1
    fi
fi
