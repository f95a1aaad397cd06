#!/usr/bin/env bash
# Checks the Windows build as a Windows user gets it: the installed folder holds every DLL the programs and
# Qt's plugins import (nothing but Windows' own is left to the machine) and runs from there alone under Wine;
# the installer installs for the user without administrator rights, with a Start-menu entry and an
# uninstaller that removes it all again; the portable zip holds the same folder.
# Usage: check_windows_install.sh <build dir> <version> <wine>
set -uo pipefail
build_dir=$1
version=$2
wine=$3
objdump=x86_64-w64-mingw32-objdump
mingw_lib=/usr/x86_64-w64-mingw32/lib

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Wine in a prefix of its own, and without the build's DLL folders on its path: only what was installed.
export WINEPREFIX=$work/wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEPATH=
unset DISPLAY
run() { "$wine" "$@"; }
# The prefix is made first, so that Wine's own first-run messages do not mix with a program's output.
"$wine" wineboot -i >/dev/null 2>&1
wineserver=$(dirname "$wine")/wineserver
[[ -x $wineserver ]] || wineserver=/usr/lib/wine/wineserver
"$wineserver" -w 2>/dev/null || true

# --- the installed folder ---------------------------------------------------------------------------------
prefix=$work/installed
cmake --install "$build_dir" --prefix "$prefix" >"$work/install.log" 2>&1 ||
    { cat "$work/install.log" >&2; echo "FAIL: cmake --install failed" >&2; exit 1; }
for file in kestrova.exe kestrova-find.exe platforms/qwindows.dll styles/qwindowsvistastyle.dll \
    tls/qschannelbackend.dll Qt6Core.dll Qt6Gui.dll Qt6Widgets.dll Qt6Network.dll libmodest.dll \
    libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll; do
    [[ -f $prefix/$file ]] || fail "$file is not installed"
done
ls "$prefix"/icuuc*.dll >/dev/null 2>&1 || fail "ICU's icuuc DLL is not installed"
ls "$prefix"/icudt*.dll >/dev/null 2>&1 || fail "ICU's data DLL is not installed"
# No test program, import library or header comes along.
stray=$(cd "$prefix" && find . -type f \( -name 'tst_*' -o -name '*.a' -o -name '*.h' -o -name '*_test*.exe' \))
[[ -z $stray ]] || fail "stray files installed: $stray"

# Every DLL a program or plugin imports is in the folder, or is Windows' own (mingw-w64 has its import
# library); names compare without letter case, as Windows finds them.
installed_dlls=$(cd "$prefix" && find . -maxdepth 1 -iname '*.dll' -printf '%f\n' | tr 'A-Z' 'a-z')
while IFS= read -r binary; do
    while IFS= read -r dll; do
        lower=$(tr 'A-Z' 'a-z' <<<"$dll")
        grep -qxF "$lower" <<<"$installed_dlls" && continue
        # API sets (api-ms-win-*, ext-ms-*) are names Windows itself resolves to its own DLLs.
        [[ $lower == api-ms-win-* || $lower == ext-ms-* ]] && continue
        [[ -e $mingw_lib/lib${lower%.dll}.a ]] && continue
        fail "${binary#"$prefix"/} imports $dll, which is neither installed nor a Windows DLL"
    done < <("$objdump" -p "$binary" | sed -n 's/^\s*DLL Name: //p')
done < <(find "$prefix" -type f \( -iname '*.exe' -o -iname '*.dll' \))

# It runs from the folder alone.
out=$(cd "$work" && run "$prefix/kestrova-find.exe" --version 2>&1 | tr -d '\r')
[[ $out == "kestrova-find $version" ]] || fail "the installed kestrova-find.exe --version printed: $out"

# --- the installer and the zip ------------------------------------------------------------------------------
package_dir=$work/packages
(cd "$build_dir" && cpack -C Release -B "$package_dir" >"$work/cpack.log" 2>&1) ||
    { tail -n 20 "$work/cpack.log" >&2; echo "FAIL: cpack failed" >&2; exit 1; }
installer=$package_dir/Kestrova-$version-win64.exe
zip=$package_dir/Kestrova-$version-win64.zip
[[ -f $installer ]] || fail "no installer Kestrova-$version-win64.exe"
[[ -f $zip ]] || fail "no portable zip Kestrova-$version-win64.zip"

if [[ -f $zip ]]; then
    listed=$(unzip -Z1 "$zip" | sed "s|^Kestrova-$version-win64/||" | grep -v '/$' | sort)
    diff <(cd "$prefix" && find . -type f | sed 's|^\./||' | sort) <(echo "$listed") >&2 ||
        fail "the zip does not hold the installed folder (< installed, > zip)"
fi

if [[ -f $installer ]]; then
    # Silently, into a folder of this test's own; as the user Wine runs as, who is no administrator here.
    # (No space in it: NSIS reads /D= only unquoted, and Wine quotes an argument that has one.)
    target='C:\users\Public\KestrovaTest'
    run "$installer" /S "/D=$target" || fail "the installer exited with $?"
    "$wineserver" -w 2>/dev/null || true # the installer's own children end too
    unix_target=$WINEPREFIX/drive_c/users/Public/KestrovaTest
    for file in kestrova.exe kestrova-find.exe platforms/qwindows.dll Uninstall.exe; do
        [[ -f $unix_target/$file ]] || fail "the installer did not install $file"
    done
    shortcut=$(find "$WINEPREFIX/drive_c/users" -path '*Start Menu/Programs/Kestrova/Kestrova.lnk' | head -n 1)
    [[ -n $shortcut ]] || fail "the installer made no Start-menu entry Kestrova/Kestrova.lnk"
    [[ $shortcut != *'/Public/'* && $shortcut != *'ProgramData'* ]] ||
        fail "the Start-menu entry is the machine's ($shortcut), not the user's"
    out=$(cd "$work" && run "$unix_target/kestrova-find.exe" --version 2>&1 | tr -d '\r')
    [[ $out == "kestrova-find $version" ]] || fail "the installed kestrova-find.exe --version printed: $out"
    if [[ -f $unix_target/Uninstall.exe ]]; then
        # _? keeps the uninstaller in place, so this waits for it to end.
        run "$unix_target/Uninstall.exe" /S "_?=$target" || fail "the uninstaller exited with $?"
        [[ ! -e $unix_target/kestrova.exe && ! -e $unix_target/platforms ]] ||
            fail "the uninstaller left the program in place"
        [[ -z $(find "$WINEPREFIX/drive_c/users" -path '*Start Menu/Programs/Kestrova*') ]] ||
            fail "the uninstaller left the Start-menu entry"
    fi
fi

if ((failures)); then
    echo "$failures check(s) failed" >&2
    exit 1
fi
echo "The installed folder, the installer and the zip hold everything kestrova.exe needs."
