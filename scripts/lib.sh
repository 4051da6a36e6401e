# Shared by the scripts: package lists and helpers. Sourced, not run.

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${BUILD_DIR:-$ROOT/build}"

# What building and running the program needs.
RUN_PACKAGES=(
    cmake ninja-build g++ pkg-config
    qt6-base-dev qt6-webengine-dev qt6-qpa-plugins libgl-dev
    libsecret-1-dev libsodium-dev libfontconfig-dev
    fonts-wqy-microhei qt6-translations-l10n qt6-wayland qt6-l10n-tools
)
# What building the Debian package needs on top (dpkg-shlibdeps and its helpers), and how
# scripts/package configures its build: the program alone, no tests, no bench.
PACKAGE_PACKAGES=(dpkg-dev file)
PACKAGE_CMAKE_ARGS=(-DKESTROVA_BUILD_TESTS=OFF)

# What the tests need on top: an X server, a window manager, a tray host, X tools, a
# session bus and a keyring; faketime, to play a sleep to the program; a Wayland compositor with XWayland; tools for test
# certificates; validators for the desktop entry and metainfo, and man (with col) for the
# manual pages; the session-management library, for a stand-in X session manager.
TEST_PACKAGES=(
    xvfb xauth openbox trayer xdotool wmctrl x11-utils
    dbus dbus-x11 gnome-keyring libsecret-tools procps python3-gi faketime
    weston xwayland openssl libnss3-tools libsm-dev
    desktop-file-utils appstream man-db bsdextrautils
    "${PACKAGE_PACKAGES[@]}"
)

# What the source checks need: the formatter, and the mingw-w64 compiler that checks the
# Windows sources.
CHECK_PACKAGES=(clang-format g++-mingw-w64-x86-64-posix)
# What the fuzz targets need: clang and its libFuzzer and sanitizer runtimes.
FUZZ_PACKAGES=(clang libclang-rt-14-dev)

# Installs the Debian packages given that are not installed yet.
ensure_packages() {
    local missing=()
    local p
    for p in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
            missing+=("$p")
        fi
    done
    if [ ${#missing[@]} -eq 0 ]; then
        return 0
    fi
    local sudo=""
    if [ "$(id -u)" -ne 0 ]; then
        if ! command -v sudo >/dev/null 2>&1; then
            echo "These Debian packages are needed and not installed:" >&2
            echo "    ${missing[*]}" >&2
            echo "Install them as root, then run this again (the package lists first, for a fresh system):" >&2
            echo "    apt-get update && apt-get install ${missing[*]}" >&2
            exit 1
        fi
        sudo="sudo"
    fi
    echo "Installing: ${missing[*]}"
    $sudo apt-get update -q
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
}

build_project() {
    cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
    cmake --build "$BUILD_DIR"
}

# Qt WebEngine refuses to start as root with its sandbox on. The program never turns it
# off by itself; the scripts do, and only for root.
sandbox_for_root() {
    if [ "$(id -u)" -eq 0 ]; then
        export QTWEBENGINE_DISABLE_SANDBOX=1
    fi
}

# Starts a private X server on a free display (it names the display on fd 5), its log in
# FOLDER/xvfb.log; sets XVFB_PID (also when it fails) and exports DISPLAY. Fails, saying
# why, when no display came.
start_xvfb() {
    local folder="$1" display="" _
    Xvfb -displayfd 5 -screen 0 1280x1024x24 -nolisten tcp 5>"$folder/display" >"$folder/xvfb.log" 2>&1 &
    XVFB_PID=$!
    for _ in $(seq 1 200); do
        display="$(head -n 1 "$folder/display" 2>/dev/null || true)"
        [ -n "$display" ] && break
        sleep 0.1
    done
    if [ -z "$display" ]; then
        echo "Xvfb did not start" >&2
        cat "$folder/xvfb.log" >&2
        return 1
    fi
    export DISPLAY=":$display"
}

# Runs a command inside the private test desktop (scripts/desktop-session), on a session bus
# of its own that starts no service by itself (scripts/private-bus.conf), in place of this
# script.
exec_in_test_desktop() {
    exec dbus-run-session --config-file="$ROOT/scripts/private-bus.conf" -- "$ROOT/scripts/desktop-session" "$@"
}
