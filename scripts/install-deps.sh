#!/bin/sh
# Installs the Debian packages the monitor needs to build, test and run.
# Uses apt-get directly as root, through sudo otherwise, and says what to
# install when neither is possible.
set -eu

# desktop-file-utils and appstream validate the menu entry and the AppStream file in the tests;
# dpkg-dev and file let CPack work out the package's dependencies (make package and its test).
# xvfb, dbus-daemon, at-spi2-core, python3-gi, gir1.2-atspi-2.0 and xdotool let a test read the
# running window over the accessibility bus, as a screen reader does.
PACKAGES="g++ make cmake pkg-config libgl-dev qt6-base-dev qt6-serialport-dev fonts-noto-color-emoji
    desktop-file-utils appstream dpkg-dev file xvfb dbus-daemon at-spi2-core python3-gi gir1.2-atspi-2.0 xdotool $*"

missing=""
for pkg in $PACKAGES; do
    status=$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)
    case "$status" in
        *"install ok installed"*) ;;
        *) missing="$missing $pkg" ;;
    esac
done

[ -z "$missing" ] && exit 0

echo "Installing missing packages:$missing"
if [ "$(id -u)" -eq 0 ]; then
    SUDO=""
elif command -v sudo >/dev/null 2>&1; then
    SUDO="sudo"
else
    echo "error: these Debian packages are missing:$missing" >&2
    echo "Install them as root:  apt-get update && apt-get install -y$missing" >&2
    exit 1
fi

export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update
$SUDO apt-get install -y --no-install-recommends $missing
