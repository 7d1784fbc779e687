#!/usr/bin/env bash
# Runs a command against a private Xvfb server started for it.
#
# The display number is taken from :90 upwards, never :0: JUCE falls back to
# ":0.0" when DISPLAY is empty, and the tests that run without a display at
# the same time must not find this server there.
set -euo pipefail

work=$(mktemp -d)
xvfb_pid=
cleanup() {
    if [ -n "$xvfb_pid" ]; then
        kill "$xvfb_pid" 2>/dev/null || true
        wait "$xvfb_pid" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT

display=
for n in $(seq 90 189); do
    [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue

    # -noreset: by default the server resets when its last client leaves, and a
    # test connecting during that reset finds no display.
    Xvfb ":$n" -screen 0 1600x1200x24 -nolisten tcp -noreset 2>"$work/xvfb.log" &
    xvfb_pid=$!

    # Ready once its socket exists; gone if another server took the number first.
    for _ in $(seq 100); do
        [ -e "/tmp/.X11-unix/X$n" ] && break
        kill -0 "$xvfb_pid" 2>/dev/null || break
        sleep 0.05
    done

    # Two scripts can start a server on the same number at once; the loser's
    # may still be alive when the winner's socket appears. The lock file holds
    # the pid of the server that owns the number.
    if kill -0 "$xvfb_pid" 2>/dev/null && [ -e "/tmp/.X11-unix/X$n" ] \
        && [ "$(tr -d ' \n' <"/tmp/.X$n-lock" 2>/dev/null)" = "$xvfb_pid" ]; then
        display=":$n"
        break
    fi

    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
    xvfb_pid=
done

[ -n "$display" ] || { cat "$work/xvfb.log" >&2 2>/dev/null; echo "could not start Xvfb" >&2; exit 1; }

DISPLAY=$display "$@"
