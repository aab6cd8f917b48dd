#!/usr/bin/env bash
# Starts the application under a real window manager (openbox on Xvfb) and checks that the Packet
# Controller's client area stands 3 pixels right of the Packet Maker's, tops aligned, wherever the window
# manager put the Packet Maker. Usage: check-placement.sh BUILD_DIR (holding src/servo-utility).
set -euo pipefail
app="${1:?build dir}/src/servo-utility"
display=":$((90 + RANDOM % 100))"
export DISPLAY=$display
Xvfb "$display" -screen 0 1600x1000x24 >/dev/null 2>&1 &
xvfb=$!
trap 'kill $app_pid $wm $xvfb 2>/dev/null || true' EXIT
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
openbox >/dev/null 2>&1 &
wm=$!
sleep 0.5
XDG_RUNTIME_DIR=$(mktemp -d) "$app" >/dev/null 2>&1 &
app_pid=$!

client() {  # prints "x y width" of the client area of the window with that exact title
    local id
    id=$(xdotool search --name "^$1\$" 2>/dev/null | head -n 1)
    [ -n "$id" ] || return 1
    xwininfo -id "$id" | awk '/Absolute upper-left X/{x=$4} /Absolute upper-left Y/{y=$4} /Width:/{w=$2} END{print x, y, w}'
}
for _ in $(seq 100); do
    if maker=$(client "Packet Maker") && controller=$(client "Packet Controller"); then
        read -r mx my mw <<<"$maker"
        read -r cx cy _ <<<"$controller"
        if [ "$cx" -eq $((mx + mw + 3)) ] && [ "$cy" -eq "$my" ]; then
            echo "placement ok: Packet Maker at $mx,$my (width $mw), Packet Controller at $cx,$cy"
            exit 0
        fi
    fi
    sleep 0.1
done
echo "placement wrong: Packet Maker ${maker:-missing}, Packet Controller ${controller:-missing}" >&2
exit 1
