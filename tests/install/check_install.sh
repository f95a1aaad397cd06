#!/usr/bin/env bash
# Installs a build into a temporary prefix and checks that a Linux desktop finds there everything it needs:
# the program, its desktop entry, its icon in every size of the theme and its AppStream metainfo, all valid;
# and that a terminal finds kestrova-find, runnable without any graphics library, with its manual page.
# Usage: check_install.sh <build dir> <version>
set -uo pipefail
build_dir=$1
version=$2
sizes=(16 22 24 32 48 64 128 256)
metainfo_id=example.pellinor.Kestrova

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

for program in kestrova kestrova-find; do
    [[ -x $build_dir/$program ]] || { echo "FAIL: $build_dir/$program is not built" >&2; exit 1; }
done
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build_dir" --prefix "$prefix" >"$prefix.log" 2>&1 ||
    { cat "$prefix.log" >&2; rm -f "$prefix.log"; echo "FAIL: cmake --install failed" >&2; exit 1; }
rm -f "$prefix.log"

desktop=share/applications/kestrova.desktop
metainfo=share/metainfo/$metainfo_id.metainfo.xml
manual=share/man/man1/kestrova-find.1

# Exactly these files, nothing missing and nothing stray (no libraries, headers or test programs).
expected=(bin/kestrova bin/kestrova-find "$desktop" "$metainfo" "$manual")
for n in "${sizes[@]}"; do expected+=("share/icons/hicolor/${n}x${n}/apps/kestrova.png"); done
installed=$(cd "$prefix" && find . -type f -o -type l | sed 's|^\./||' | sort)
diff <(printf '%s\n' "${expected[@]}" | sort) <(echo "$installed") >&2 ||
    fail "the installed files differ from the expected list (< expected, > installed)"

[[ -x $prefix/bin/kestrova ]] || fail "bin/kestrova is not executable"
[[ -f $prefix/$desktop ]] && desktop-file-validate "$prefix/$desktop" >&2 ||
    fail "desktop-file-validate rejects $desktop"
[[ -f $prefix/$metainfo ]] && appstreamcli validate --no-net "$prefix/$metainfo" >&2 ||
    fail "appstreamcli validate rejects $metainfo"
# The tree as a whole: the metainfo's launchable must name an installed desktop entry.
appstreamcli validate-tree --no-net "$prefix" >&2 || fail "appstreamcli validate-tree rejects the installed tree"

# What the entry names must be there.
entry() { sed -n "s/^$1=//p" "$prefix/$desktop" | head -n 1; }
[[ $(entry Name) == Kestrova ]] || fail "the entry's Name is '$(entry Name)', not Kestrova"
[[ -n $(entry Comment) ]] || fail "the entry has no Comment"
[[ ";$(entry Categories)" == *";Network;"* ]] || fail "the entry's Categories '$(entry Categories)' lack Network"
exec_name=$(entry Exec)
exec_name=${exec_name%% *}
[[ -x $prefix/bin/$exec_name ]] || fail "the entry starts '$exec_name', which is not in bin/"
icon=$(entry Icon)
for n in "${sizes[@]}"; do
    png=$prefix/share/icons/hicolor/${n}x${n}/apps/$icon.png
    [[ -f $png ]] || { fail "no ${n}x${n} icon named '$icon'"; continue; }
    [[ $(file -b "$png") == "PNG image data, $n x $n,"* ]] || fail "${n}x${n}/apps/$icon.png is $(file -b "$png")"
done

# The metainfo describes this release, with the fields software centres show.
if [[ -f $prefix/$metainfo ]]; then
    for pattern in "<id>$metainfo_id</id>" "<release version=\"$version\"" '<content_rating type="oars-' \
        '<project_license>' '<metadata_license>' '<launchable type="desktop-id">kestrova.desktop</launchable>'; do
        grep -qF "$pattern" "$prefix/$metainfo" || fail "the metainfo lacks $pattern"
    done
fi

# The terminal program: it runs from the tree, links no graphics library, and its manual page is well-formed
# (no groff warning) with a NAME line that man-db's index reads.
find_program=$prefix/bin/kestrova-find
if [[ -x $find_program ]]; then
    [[ $("$find_program" --version) == "kestrova-find $version" ]] ||
        fail "bin/kestrova-find --version says '$("$find_program" --version)'"
    graphics=$(ldd "$find_program" | grep -oE 'libQt6(Gui|Widgets|OpenGL|XcbQpa)[^ ]*' | sort -u | tr '\n' ' ')
    [[ -z $graphics ]] || fail "bin/kestrova-find links $graphics"
else
    fail "bin/kestrova-find is not executable"
fi
if [[ -f $prefix/$manual ]]; then
    warnings=$(groff -man -ww -z -Tutf8 -K utf8 "$prefix/$manual" 2>&1)
    [[ -z $warnings ]] || fail "groff warns about $manual: $warnings"
    [[ $(lexgrog "$prefix/$manual" 2>&1) == *'"kestrova-find - '* ]] ||
        fail "man-db cannot read the NAME line of $manual: $(lexgrog "$prefix/$manual" 2>&1)"
fi

if ((failures > 0)); then
    echo "$failures check(s) failed" >&2
    exit 1
fi
echo "installed tree is complete and valid"
