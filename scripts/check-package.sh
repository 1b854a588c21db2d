#!/bin/sh
# Installs the Debian package on a clean Debian 12 root, as a user of a lab machine would
# meet it:
#   - apt-get installs the .deb with what it depends on and recommends;
#   - the program starts from /usr as an ordinary user, who cannot write there (offscreen),
#     and makes its KivoFiles/Record in that user's data folder;
#   - apt-get remove takes the program away and leaves the user's recordings.
# Usage: check-package.sh path/to/kivo-serialmonitor_VERSION_ARCH.deb
# Needs root (debootstrap, chroot) and Debian's package mirror. The clean root is made
# once with debootstrap and kept as a tarball in KIVO_CHECK_DIR (default
# build/package-check); every run unpacks it afresh, and removes it again when all is well.
set -eu

if [ $# -ne 1 ] || [ ! -f "$1" ]; then
    echo "usage: $0 path/to/kivo-serialmonitor_VERSION_ARCH.deb" >&2
    exit 2
fi
if [ "$(id -u)" -ne 0 ]; then
    echo "error: the check needs root (debootstrap and chroot)" >&2
    exit 2
fi

deb=$(realpath "$1")
work=$(realpath -m "${KIVO_CHECK_DIR:-build/package-check}")
clean="$work/bookworm-minbase.tar"
root="$work/root"
user=labuser
data="/home/$user/.local/share/kivo-serialmonitor/KivoFiles"

mkdir -p "$work"
if [ ! -f "$clean" ]; then
    echo "== making a clean Debian 12 root (debootstrap, once)"
    rm -rf "$work/bootstrap"
    debootstrap --variant=minbase bookworm "$work/bootstrap" >"$work/debootstrap.log" 2>&1 ||
        { tail -n 20 "$work/debootstrap.log"; exit 1; }
    tar -C "$work/bootstrap" -cf "$clean.part" . && mv "$clean.part" "$clean"
    rm -rf "$work/bootstrap"
fi

umount "$root/proc" 2>/dev/null || true
rm -rf "$root"
mkdir -p "$root"
tar -C "$root" -xf "$clean"
cp /etc/resolv.conf "$root/etc/resolv.conf"
mount -t proc proc "$root/proc"
trap 'umount "$root/proc" 2>/dev/null || true' EXIT
cp "$deb" "$root/tmp/"
in_root() { chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin DEBIAN_FRONTEND=noninteractive "$@"; }
fail() { echo "FAILED: $*"; exit 1; }

echo "== apt-get install ./$(basename "$deb")"
in_root apt-get update -q >"$work/apt.log" 2>&1 || { tail -n 20 "$work/apt.log"; exit 1; }
in_root apt-get install -y -q "/tmp/$(basename "$deb")" >>"$work/apt.log" 2>&1 ||
    { tail -n 30 "$work/apt.log"; exit 1; }
in_root dpkg-query -W -f='${Package} ${Version} ${Status}\n' kivo-serialmonitor fonts-noto-color-emoji

echo "== started as $user, who cannot write to /usr"
in_root useradd --create-home "$user"
in_root setpriv --reuid="$user" --regid="$user" --init-groups test -w /usr/lib/kivo-serialmonitor &&
    fail "$user can write to /usr/lib/kivo-serialmonitor"
status=0
in_root setpriv --reuid="$user" --regid="$user" --init-groups \
    env HOME="/home/$user" QT_QPA_PLATFORM=offscreen timeout 5 kivo-serialmonitor \
    >"$work/run.log" 2>&1 || status=$?
# timeout ends a program that is still running, with status 124: the window was up.
[ "$status" -eq 124 ] || { cat "$work/run.log"; fail "kivo-serialmonitor ended by itself with status $status"; }
echo "still running after 5 s (status $status from timeout)"
[ -d "$root$data/Record" ] || fail "no $data/Record"
[ -f "$root$data/arrow_down.png" ] || fail "no $data/arrow_down.png"
[ -e "$root/usr/lib/kivo-serialmonitor/KivoFiles" ] && fail "KivoFiles made under /usr"
in_root ls -l "$data" | sed 's/^/    /'

echo "== apt-get remove kivo-serialmonitor"
recording="$data/Record/2025-03/07/09-05-02.txt"
in_root setpriv --reuid="$user" --regid="$user" --init-groups \
    sh -c "mkdir -p \$(dirname $recording) && echo OK > $recording"
in_root apt-get remove -y -q kivo-serialmonitor >>"$work/apt.log" 2>&1 || { tail -n 20 "$work/apt.log"; exit 1; }
[ ! -e "$root/usr/bin/kivo-serialmonitor" ] && [ ! -e "$root/usr/lib/kivo-serialmonitor" ] ||
    fail "the program is still installed"
[ "$(cat "$root$recording")" = OK ] || fail "the recording is gone"
echo "program removed; $recording kept"
# The root is left in place only when a check failed, to look into.
umount "$root/proc"
rm -rf "$root"
echo "package check passed"
