#!/usr/bin/env bash
# Builds the Windows SDK Kestrova is cross-built against: Qt base, myhtml (Debian's modest) and ICU, from
# Debian's own source packages, for x86_64-w64-mingw32 (posix thread model), once per machine.
#
#   tools/windows/build-sdk.sh            build what is missing, print the SDK's folder on the last line
#   tools/windows/build-sdk.sh --print    print the SDK's folder if it is complete, exit 1 otherwise
#   tools/windows/build-sdk.sh STAGE...   only these stages (sources icu-native icu modest zlib qt)
#
# The SDK goes to ${KESTROVA_WINDOWS_SDK_ROOT:-~/.cache/kestrova-windows-sdk}/<versions>/ with prefix/
# (what the program builds against) beside src/ and build/. Each stage leaves a stamp when it is done,
# so running the script again does only what is missing. Nothing comes from anywhere but Debian's archive.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
project=$(cd "$here/../.." && pwd)
root=${KESTROVA_WINDOWS_SDK_ROOT:-$HOME/.cache/kestrova-windows-sdk}
host=x86_64-w64-mingw32
jobs=${KESTROVA_SDK_JOBS:-$(nproc 2>/dev/null || echo 2)}

die() { echo "build-sdk: $*" >&2; exit 1; }

as_root=()
if [[ $(id -u) -ne 0 ]]; then
    command -v sudo >/dev/null 2>&1 && as_root=(sudo)
fi

# apt-get source needs a deb-src entry; Debian's images ship only the binary one.
ensure_deb_src() {
    if apt-cache showsrc qt6-base 2>/dev/null | grep -q '^Package: qt6-base'; then return 0; fi
    local list=/etc/apt/sources.list.d/kestrova-deb-src.sources
    if [[ ! -e $list ]]; then
        echo "Adding Debian's source archive to apt ($list)"
        local uris suites
        uris=$(awk '/^URIs:/ {print $2; exit}' /etc/apt/sources.list.d/debian.sources 2>/dev/null || true)
        [[ -n $uris ]] || uris=http://deb.debian.org/debian
        suites=$(awk '/^Suites:/ {$1=""; print; exit}' /etc/apt/sources.list.d/debian.sources 2>/dev/null || true)
        [[ -n $suites ]] || suites="bookworm bookworm-updates"
        printf 'Types: deb-src\nURIs: %s\nSuites:%s\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' \
            "$uris" "$suites" | "${as_root[@]}" tee "$list" >/dev/null || die "cannot write $list (not root, no sudo)."
    fi
    "${as_root[@]}" apt-get update >/dev/null 2>&1 || die "apt-get update failed (is Debian's package archive reachable?)."
    apt-cache showsrc qt6-base 2>/dev/null | grep -q '^Package: qt6-base' ||
        die "Debian's source archive has no qt6-base: the deb-src entry did not work."
}

source_version() { # <source package>
    apt-cache showsrc --only-source "$1" 2>/dev/null | awk '/^Version:/ {print $2}' | sort -V | tail -n 1
}

stage_start=0
stage() { # <name>: announces a stage and remembers when it began
    stage_name=$1
    stage_start=$(date +%s)
    echo "== $stage_name"
}
stage_done() {
    local t=$(($(date +%s) - stage_start))
    printf '== %s: done in %dm%02ds\n' "$stage_name" $((t / 60)) $((t % 60))
    touch "$sdk/stamps/$1"
}
# A stage is skipped when its stamp exists or when stages were named and it is not one of them.
done_already() { [[ -e $sdk/stamps/$1 ]] || { ((${#only[@]})) && [[ " ${only[*]} " != *" $1 "* ]]; }; }

# --- what this SDK is made of -------------------------------------------------------------------------
print_only=0
only=()
for arg in "$@"; do
    case $arg in
    --print) print_only=1 ;;
    sources | icu-native | icu | modest | zlib | qt) only+=("$arg") ;;
    *) die "unknown argument '$arg' (see the top of $0)" ;;
    esac
done

if ((print_only)); then
    # The newest complete SDK, without asking apt anything.
    for dir in $(ls -d "$root"/*/ 2>/dev/null | sort -rV); do
        [[ -e $dir/stamps/qt ]] && { echo "${dir%/}/prefix"; exit 0; }
    done
    exit 1
fi

"$project/tools/install-deps.sh" build windows-build || die "the cross toolchain could not be installed."
ensure_deb_src
qt_version=$(source_version qt6-base)
icu_version=$(source_version icu)
modest_version=$(source_version modest)
for pair in "qt6-base:$qt_version" "icu:$icu_version" "modest:$modest_version"; do
    [[ -n ${pair#*:} ]] || die "Debian's source archive has no package ${pair%%:*}; cannot build the SDK."
done
# The Qt host tools (moc, rcc, uic) come from Debian's qt6-base-dev-tools and must be the same version.
host_qt=$(dpkg-query -W -f='${Version}' qt6-base-dev-tools 2>/dev/null || true)
[[ ${host_qt%%+*} == "${qt_version%%+*}" ]] ||
    die "Debian's qt6-base-dev-tools is $host_qt but the qt6-base source is $qt_version: they must match."

sdk="$root/qt-${qt_version}_icu-${icu_version}_modest-${modest_version}"
prefix=$sdk/prefix
mkdir -p "$sdk/src" "$sdk/build" "$sdk/stamps" "$prefix"
echo "Windows SDK: $sdk"
toolchain=$project/cmake/mingw-w64.cmake

# --- sources ------------------------------------------------------------------------------------------
if ! done_already sources; then
    stage "sources (apt-get source qt6-base icu modest)"
    for pkg in "qt6-base=$qt_version" "icu=$icu_version" "modest=$modest_version"; do
        name=${pkg%%=*} version=${pkg#*=}
        upstream=${version#*:} && upstream=${upstream%-*}
        ls -d "$sdk/src/$name-${upstream%%+*}"*/ >/dev/null 2>&1 && continue
        log=$sdk/build/sources-$name.log
        if ! (cd "$sdk/src" && apt-get source --only-source "$pkg") >"$log" 2>&1; then
            # The archive may lack a package's small Debian tarball while its upstream tarball is there;
            # that upstream source is then built as it is, without Debian's patches, and said so.
            orig=$(ls "$sdk/src/${name}_$upstream".orig.tar.* 2>/dev/null | grep -v '\.asc$' | head -n 1 || true)
            if [[ -z $orig ]]; then
                tail -n 3 "$log" >&2
                die "apt-get source $name failed: Debian's archive does not give the source package $pkg."
            fi
            echo "warning: apt-get source $name could not fetch Debian's packaging; building its upstream source"
            echo "         $(basename "$orig") without Debian's patches."
            mkdir -p "$sdk/src/$name-$upstream"
            tar -xf "$orig" -C "$sdk/src/$name-$upstream" --strip-components=1 || die "cannot unpack $orig."
        fi
    done
    stage_done sources
fi
[[ -e $sdk/stamps/sources ]] || die "the sources are not there yet: run $0 without arguments."
qt_src=$(ls -d "$sdk"/src/qt6-base-*/ | head -n 1)
icu_src=$(ls -d "$sdk"/src/icu-*/ | head -n 1)
modest_src=$(ls -d "$sdk"/src/modest-*/ | head -n 1)

run_logged() { # <log> <command...>: keeps the screen short, shows the end of the log on failure
    local log=$1
    shift
    if ! "$@" >>"$log" 2>&1; then
        tail -n 30 "$log" >&2
        die "failed: $* (whole log: $log)"
    fi
}

# --- ICU: its cross build runs the tools of a native build of the same source --------------------------
if ! done_already icu-native; then
    stage "ICU $icu_version, native tools"
    dir=$sdk/build/icu-native
    rm -rf "$dir" && mkdir -p "$dir" && log=$dir/build.log
    (cd "$dir" && run_logged "$log" "$icu_src/source/configure" --disable-tests --disable-samples --disable-extras \
        --disable-icuio --disable-layoutex &&
        run_logged "$log" make -j "$jobs")
    stage_done icu-native
fi
# Only its libraries and data are built for Windows: the data is made with the native build's tools.
if ! done_already icu; then
    stage "ICU $icu_version for $host"
    dir=$sdk/build/icu
    # A build that was stopped goes on where it was (remove $dir to configure afresh).
    [[ -f $dir/config.status ]] || { rm -rf "$dir" && mkdir -p "$dir"; }
    log=$dir/build.log
    (cd "$dir" && { [[ -f config.status ]] || run_logged "$log" "$icu_src/source/configure" --host=$host --prefix="$prefix" \
        --with-cross-build="$sdk/build/icu-native" --enable-shared --disable-static --disable-tests \
        --disable-samples --disable-extras --disable-icuio --disable-layoutex --disable-tools \
        --with-data-packaging=library CC=$host-gcc-posix CXX=$host-g++-posix; } &&
        run_logged "$log" make -j "$jobs" && run_logged "$log" make install)
    stage_done icu
fi

# --- myhtml (Debian's modest), shared and with threads as Debian builds it, so its structures match ---
# (Its Windows build adds -Werror, and mingw's gcc warns of strncpy copies that are meant to stop short.)
if ! done_already modest; then
    stage "modest (myhtml) $modest_version for $host"
    dir=$sdk/build/modest
    rm -rf "$dir" && log=$sdk/build/modest.log && : >"$log"
    run_logged "$log" cmake -S "$modest_src" -B "$dir" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DMODEST_BUILD_SHARED=ON \
        -DCMAKE_C_FLAGS=-Wno-stringop-truncation
    run_logged "$log" cmake --build "$dir" -j "$jobs"
    run_logged "$log" cmake --install "$dir"
    stage_done modest
fi

# --- zlib, for the tests' gzip answers (Qt keeps its own copy inside QtCore) ---------------------------
# Built from Qt's bundled copy so that no fourth source package is needed.
if ! done_already zlib; then
    stage "zlib (from Qt's source) for $host"
    dir=$sdk/build/zlib
    rm -rf "$dir" && mkdir -p "$dir/obj" "$prefix/include" "$prefix/lib"
    zsrc=$qt_src/src/3rdparty/zlib/src
    # Qt's copy is made to be exported from QtCore: it includes Qt's headers for that. Outside Qt, empty
    # stand-ins do, and the installed zlib.h declares plain functions (still z_-prefixed, as zconf.h says).
    mkdir -p "$dir/include" && : >"$dir/include/qconfig.h" && echo '#define Q_CORE_EXPORT' >"$dir/include/qglobal.h"
    for c in "$zsrc"/*.c; do
        $host-gcc-posix -O2 -I"$dir/include" -c "$c" -o "$dir/obj/$(basename "${c%.c}").o" || die "compiling $c failed."
    done
    rm -f "$prefix/lib/libz.a"
    $host-ar rcs "$prefix/lib/libz.a" "$dir"/obj/*.o
    sed -e '/^#include <qglobal.h>$/d' -e '/^#undef ZEXTERN$/d' -e '/^#define ZEXTERN Q_CORE_EXPORT$/d' "$zsrc/zlib.h" >"$prefix/include/zlib.h"
    cp "$zsrc/zconf.h" "$prefix/include/"
    stage_done zlib
fi

# --- Qt base: the modules and plugins the program and its tests use -----------------------------------
if ! done_already qt; then
    stage "Qt base $qt_version for $host (the long one: about 35 minutes on two cores)"
    dir=$sdk/build/qt
    log=$sdk/build/qt.log
    # Schannel for TLS (Windows' own certificate store), DirectWrite fonts, the bundled image and text
    # libraries; no D-Bus, SQL, OpenGL, Direct2D, JPEG, ICU (QtCore uses Windows' own) or print support,
    # which Kestrova does not use; no tablet events, whose header Debian removes from the source (wintab).
    # Qt 6.4.2's Windows plugin asks for the dynamic OpenGL loader even when OpenGL is off, and then does
    # not compile.
    sed -i 's/^#if QT_CONFIG(dynamicgl)$/#if QT_CONFIG(opengl) \&\& QT_CONFIG(dynamicgl)/' \
        "$qt_src/src/plugins/platforms/windows/qwindowswindow.cpp"
    # Likewise its optional DirectWrite font database, which QtGui builds only with Direct2D.
    sed -i 's/^#if QT_CONFIG(directwrite3)$/#if QT_CONFIG(directwrite3) \&\& QT_CONFIG(direct2d)/' \
        "$qt_src/src/plugins/platforms/windows/qwindowsintegration.cpp"
    # A build that was stopped goes on where it was (remove $dir to configure afresh).
    [[ -f $dir/build.ninja ]] || run_logged "$log" cmake -S "$qt_src" -B "$dir" -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DQT_HOST_PATH=/usr \
        -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake -DBUILD_SHARED_LIBS=ON \
        -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF \
        -DFEATURE_schannel=ON -DFEATURE_openssl=OFF -DFEATURE_dbus=OFF -DFEATURE_sql=OFF \
        -DFEATURE_icu=OFF -DFEATURE_opengl=OFF -DFEATURE_vulkan=OFF -DFEATURE_printsupport=OFF \
        -DFEATURE_directwrite=ON -DFEATURE_direct2d=OFF -DFEATURE_jpeg=OFF -DFEATURE_accessibility=ON \
        -DFEATURE_tabletevent=OFF -DFEATURE_system_zlib=OFF \
        -DFEATURE_system_png=OFF -DFEATURE_system_jpeg=OFF -DFEATURE_system_pcre2=OFF \
        -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_freetype=OFF -DFEATURE_system_doubleconversion=OFF \
        -DFEATURE_system_libb2=OFF -DFEATURE_sql_sqlite=OFF -DFEATURE_glib=OFF -DFEATURE_pkg_config=OFF
    run_logged "$log" cmake --build "$dir" -j "$jobs"
    run_logged "$log" cmake --install "$dir" --strip
    stage_done qt
fi

echo "$prefix"
