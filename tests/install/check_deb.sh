#!/usr/bin/env bash
# Builds the Debian package of a build with CPack and checks it as dpkg will: its control fields, its files,
# and that every shared library the program needs comes from a package its Depends names.
# Usage: check_deb.sh <build dir> <version>
set -uo pipefail
build_dir=$1
version=$2

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

for program in kestrova kestrova-find; do
    [[ -x $build_dir/$program ]] || { echo "FAIL: $build_dir/$program is not built" >&2; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cpack --config "$build_dir/CPackConfig.cmake" -G DEB -B "$work/out" >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log" >&2; echo "FAIL: cpack -G DEB failed" >&2; exit 1; }
debs=("$work"/out/*.deb)
[[ ${#debs[@]} -eq 1 && -f ${debs[0]} ]] || { echo "FAIL: cpack made no single .deb: ${debs[*]}" >&2; exit 1; }
deb=${debs[0]}

field() { dpkg-deb -f "$deb" "$1"; }
[[ $(field Package) == kestrova ]] || fail "Package is '$(field Package)'"
[[ $(field Version) == "$version" ]] || fail "Version is '$(field Version)', not $version"
[[ $(field Architecture) == "$(dpkg --print-architecture)" ]] || fail "Architecture is '$(field Architecture)'"
[[ -n $(field Maintainer) && -n $(field Description) ]] || fail "Maintainer or Description is empty"

depends=$(field Depends)
echo "Depends: $depends"
# Package names only: split at commas and alternatives, drop version constraints and architecture qualifiers.
mapfile -t names < <(tr ',|' '\n\n' <<<"$depends" | sed -e 's/(.*)//' -e 's/:.*//' -e 's/[[:space:]]//g' | grep -v '^$')
has_dependency() {
    local name
    for name in "${names[@]}"; do [[ $name == "$1" ]] && return 0; done
    return 1
}

# Every name is a real Debian package: the program was built against them here, so dpkg knows each one.
for name in "${names[@]}"; do
    dpkg-query -W "$name" >/dev/null 2>&1 || fail "Depends names '$name', which is no package dpkg knows"
done
# The window cannot open without a platform plugin, which Qt loads at run time and no linker sees.
has_dependency qt6-qpa-plugins || fail "Depends lacks qt6-qpa-plugins"
# Results open through xdg-open, which the program starts itself.
has_dependency xdg-utils || fail "Depends lacks xdg-utils"
# Nor can it show Chinese without a Chinese face, nor Qt's own texts in Chinese without its translations.
has_dependency fonts-noto-cjk || fail "Depends lacks a Chinese face (fonts-noto-cjk or another)"
has_dependency qt6-translations-l10n || fail "Depends lacks qt6-translations-l10n"

dpkg-deb -x "$deb" "$work/root" || fail "dpkg-deb cannot unpack the package"
for path in usr/bin/kestrova usr/bin/kestrova-find usr/share/man/man1/kestrova-find.1 \
    usr/share/applications/kestrova.desktop \
    usr/share/metainfo/example.pellinor.Kestrova.metainfo.xml usr/share/icons/hicolor/48x48/apps/kestrova.png; do
    [[ -e $work/root/$path ]] || fail "the package lacks /$path"
done

# Each library a packaged program links, traced back to the package that ships it.
for name in kestrova kestrova-find; do
    program=$work/root/usr/bin/$name
    [[ -x $program ]] || continue
    kind=$(file -b "$program")
    [[ $kind == ELF*", stripped" ]] || fail "the packaged $name is not stripped: $kind"
    # Only the libraries it names itself: what those need in turn, their own packages depend on.
    needed=$(readelf -d "$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
    [[ -n $needed ]] || fail "readelf finds no NEEDED entries in $name"
    while read -r library path; do
        grep -qxF "$library" <<<"$needed" || continue
        [[ $path == /* ]] || { fail "$library is not found on this system"; continue; }
        owner=""
        for candidate in "$path" "$(readlink -f "$path")" "/usr${path#/usr}" "${path#/usr}"; do
            owner=$(dpkg-query -S "$candidate" 2>/dev/null | head -n 1 | cut -d: -f1) && [[ -n $owner ]] && break
        done
        if [[ -z $owner ]]; then
            fail "no package ships $path"
        elif ! has_dependency "$owner"; then
            fail "$name links $library from $owner, which Depends does not name"
        fi
    done < <(ldd "$program" | sed -n 's/^[[:space:]]*\([^ ]*\) => \([^ ]*\) .*/\1 \2/p')
done

if ((failures > 0)); then
    echo "$failures check(s) failed" >&2
    exit 1
fi
echo "package $(basename "$deb") is complete; Depends: $depends"
