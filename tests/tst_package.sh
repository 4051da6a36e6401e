#!/usr/bin/env bash
# Builds the Debian package from the build folder, looks inside it, validates its desktop
# entry and metainfo, unpacks it into a temporary folder and runs the unpacked program.
# Usage: tst_package.sh BUILD_DIR VERSION
set -uo pipefail
build="$1"
version="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
passed=0
failed=0
check() {
    local what="$1"
    shift
    if "$@" >"$work/out" 2>&1; then
        passed=$((passed + 1))
        echo "PASS: $what"
    else
        failed=$((failed + 1))
        echo "FAIL: $what"
        sed 's/^/    /' "$work/out"
    fi
}

check "cpack builds the package" cpack -G DEB -B "$work/pkg" --config "$build/CPackConfig.cmake"
deb="$(ls "$work"/pkg/kestrova-refresher_*.deb 2>/dev/null | head -n 1)"
check "one .deb named after the package and version" test -n "$deb" -a "${deb##*/}" != "" -a -n "$(echo "$deb" | grep "_${version}_")"

contents="$(dpkg-deb -c "$deb" 2>/dev/null)"
for f in ./usr/bin/kestrova-refresher ./usr/share/applications/kestrova-refresher.desktop \
    ./usr/share/metainfo/net.vlok.KestrovaRefresher.metainfo.xml \
    ./usr/share/icons/hicolor/scalable/apps/kestrova-refresher.svg \
    ./usr/share/icons/hicolor/16x16/apps/kestrova-refresher.png \
    ./usr/share/icons/hicolor/256x256/apps/kestrova-refresher.png \
    ./usr/share/doc/kestrova-refresher/copyright ./usr/share/doc/kestrova-refresher/changelog.gz \
    ./usr/share/doc/kestrova-refresher/README.md ./usr/share/doc/kestrova-refresher/README.zh-CN.md \
    ./usr/share/doc/kestrova-refresher/vlok.ini.example \
    ./usr/share/man/man1/kestrova-refresher.1.gz ./usr/share/man/zh_CN/man1/kestrova-refresher.1.gz \
    ./usr/lib/kestrova-refresher/libkestrova-fontconfig-warmup.so; do
    check "package holds $f" grep -q " $f\$" <<<"$contents"
done

check "version field" test "$(dpkg-deb -f "$deb" Version)" = "$version"
check "maintainer field" test -n "$(dpkg-deb -f "$deb" Maintainer)"
depends="$(dpkg-deb -f "$deb" Depends)"
check "depends on the Qt WebEngine library (shlibdeps)" grep -q "libqt6webenginecore6" <<<"$depends"
check "depends on libsecret and libsodium" grep -q "libsecret-1-0.*libsodium23\|libsodium23.*libsecret-1-0" <<<"$depends"
check "recommends a Secret Service" grep -q "gnome-keyring" <<<"$(dpkg-deb -f "$deb" Recommends)"
check "depends on a Simplified Chinese font" grep -q "fonts-wqy-microhei | fonts-noto-cjk" <<<"$depends"
check "suggests secret-tool for removing the key" grep -q "libsecret-tools" <<<"$(dpkg-deb -f "$deb" Suggests)"

mkdir -p "$work/root"
check "unpacks" dpkg-deb -x "$deb" "$work/root"
check "desktop entry is valid" desktop-file-validate "$work/root/usr/share/applications/kestrova-refresher.desktop"
check "metainfo is valid" appstreamcli validate --no-net "$work/root/usr/share/metainfo/net.vlok.KestrovaRefresher.metainfo.xml"
metainfo="$work/root/usr/share/metainfo/net.vlok.KestrovaRefresher.metainfo.xml"
for picture in main-window tray-menu history; do
    check "the metainfo shows $picture, which the README shows too" bash -c \
        "grep -q '/$picture.png</image>' '$metainfo' && test -s '$(dirname "$0")/../share/screenshots/$picture.png' \
            && grep -q 'share/screenshots/$picture.png' '$(dirname "$0")/../README.md'"
done
doc="$work/root/usr/share/doc/kestrova-refresher"
check "the user README stops before the developers' part" bash -c \
    "grep -q '^## Using it' '$doc/README.md' && ! grep -q 'scripts/test' '$doc/README.md'"
check "the Chinese README is there" grep -q "托盘" "$doc/README.zh-CN.md"
check "the changelog names this version" bash -c "zcat '$doc/changelog.gz' | grep -q '($version)'"
check "the manual page reads, with its options and files" bash -c \
    "MANWIDTH=100 man -l '$work/root/usr/share/man/man1/kestrova-refresher.1.gz' 2>&1 | tee /dev/stderr \
        | grep -q -- '--minimized' && MANWIDTH=100 man -l '$work/root/usr/share/man/man1/kestrova-refresher.1.gz' \
        | grep -q 'QTWEBENGINE_DISABLE_SANDBOX'"
check "the Chinese manual page reads, with its options and files" bash -c \
    "MANWIDTH=100 man -l '$work/root/usr/share/man/zh_CN/man1/kestrova-refresher.1.gz' 2>&1 | tee /dev/stderr \
        | grep -q -- '--days' && MANWIDTH=100 man -l '$work/root/usr/share/man/zh_CN/man1/kestrova-refresher.1.gz' \
        | grep -q '刷新记录'"
check "both manual pages name the new options" bash -c \
    "MANWIDTH=100 man -l '$work/root/usr/share/man/man1/kestrova-refresher.1.gz' | grep -q -- '--vary' \
        && MANWIDTH=100 man -l '$work/root/usr/share/man/zh_CN/man1/kestrova-refresher.1.gz' | grep -q -- '--vary'"
entry="$work/root/usr/share/applications/kestrova-refresher.desktop"
check "the desktop entry has TryExec and a Chinese comment" bash -c \
    "grep -qx 'TryExec=kestrova-refresher' '$entry' && grep -q '^Comment\[zh_CN\]=' '$entry'"
icon="$(sed -n 's/^Icon=//p' "$entry")"
for size in 16x16 32x32 48x48 64x64 128x128 256x256; do
    check "the entry's icon '$icon' resolves in hicolor at $size" \
        test -s "$work/root/usr/share/icons/hicolor/$size/apps/$icon.png"
done
check "the program carries its icons (six PNG pictures inside)" bash -c \
    "test \"\$(grep -a -o IHDR '$work/root/usr/bin/kestrova-refresher' | wc -l)\" -ge 6"
check "unpacked program refuses an unknown option without a display" bash -c \
    "env -u DISPLAY -u WAYLAND_DISPLAY '$work/root/usr/bin/kestrova-refresher' --bogus 2>&1; test \$? -eq 1"
check "unpacked program answers --version" bash -c \
    "env -u DISPLAY -u WAYLAND_DISPLAY '$work/root/usr/bin/kestrova-refresher' --version | grep -qx 'kestrova-refresher $version'"

# scripts/package on a clean clone needs no package that only the tests install: its build
# configures with pkg-config blind to theirs (libsm-dev and libice-dev among them), and makes
# neither the tests nor the bench.
source_dir="$(cd "$(dirname "$0")/.." && pwd)"
(
    source "$source_dir/scripts/lib.sh"
    declare -A needed=()
    for p in "${RUN_PACKAGES[@]}" "${PACKAGE_PACKAGES[@]}"; do needed[$p]=1; done
    hidden=()
    for p in "${TEST_PACKAGES[@]}" libice-dev; do
        [ -n "${needed[$p]:-}" ] && continue
        while IFS= read -r pc; do hidden+=("$pc"); done < <(dpkg -L "$p" 2>/dev/null | grep '\.pc$')
    done
    mkdir -p "$work/pkgconfig"
    for dir in $(pkg-config --variable pc_path pkg-config | tr ':' ' '); do
        for pc in "$dir"/*.pc; do
            [ -e "$pc" ] || continue
            printf '%s\n' "${hidden[@]}" | grep -qxF "$pc" && continue
            ln -sf "$pc" "$work/pkgconfig/"
        done
    done
    printf '%s\n' "${hidden[@]}" >"$work/hidden"
    printf '%s\n' "${PACKAGE_CMAKE_ARGS[@]}" >"$work/package-args"
)
mapfile -t package_args <"$work/package-args"
clone="$source_dir"
if git -C "$source_dir" rev-parse --git-dir >/dev/null 2>&1 && git clone -q --no-hardlinks "$source_dir" "$work/clone"; then
    clone="$work/clone"
fi
check "the package's build hides what the tests alone install (sm, ice)" grep -q '/sm\.pc$' "$work/hidden"
check "scripts/package configures on a clean clone without the tests' packages" env PKG_CONFIG_LIBDIR="$work/pkgconfig" \
    cmake -S "$clone" -B "$work/package-build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${package_args[@]}"
check "the package's build makes neither the tests nor the bench" bash -c \
    "ninja -C '$work/package-build' -t targets all | grep -q '^app/kestrova-refresher:' \
        && ! ninja -C '$work/package-build' -t targets all | grep -qE '(^|/)(tst_|kestrova-bench|fuzz_)'"

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
