#!/bin/sh
# Runs kivo_bench with the window on a virtual X display (xcb), and gives
# each row the X server's CPU as well: painting to a real display costs more
# than the offscreen platform shows. Arguments go to kivo_bench.
set -eu
bench="${KIVO_BENCH:-build/bench/kivo_bench}"
command -v Xvfb >/dev/null 2>&1 || { echo "Xvfb is missing: apt-get install -y xvfb" >&2; exit 2; }
display=99
while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do display=$((display + 1)); done
Xvfb ":$display" -screen 0 1400x1000x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; wait $xvfb 2>/dev/null || true' EXIT INT TERM
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$display" ] && break; sleep 0.1; done
DISPLAY=":$display" QT_QPA_PLATFORM=xcb "$bench" --xserver-pid "$xvfb" "$@"
