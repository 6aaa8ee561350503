#!/bin/sh
# Runs a test program against a real Secret Service: a gnome-keyring daemon, unlocked with a
# throw-away password, on a private D-Bus session, with a fresh HOME and runtime folder, so the
# user's own keyring is never touched. Exits 77 (CTest's skip) when a tool is missing.
#   run_with_keyring.sh <test program> [arguments...]
set -eu
program=$1
shift
for tool in dbus-run-session gnome-keyring-daemon; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "SKIP: $tool is not installed (Debian packages dbus and gnome-keyring); the keyring test does not run"
        exit 77
    fi
done
home=$(mktemp -d "${TMPDIR:-/tmp}/velmor-keyring.XXXXXX")
trap 'rm -rf "$home"' EXIT INT TERM
mkdir -m 700 "$home/runtime"
# An empty unlock password would make the daemon prompt for a new login keyring, and fail.
env -u DISPLAY -u WAYLAND_DISPLAY -u DBUS_SESSION_BUS_ADDRESS \
    HOME="$home" XDG_RUNTIME_DIR="$home/runtime" XDG_DATA_HOME="$home/.local/share" \
    XDG_CONFIG_HOME="$home/.config" XDG_CACHE_HOME="$home/.cache" VELMOR_PRIVATE_KEYRING="$home" \
    dbus-run-session -- sh -c \
    'printf pw | gnome-keyring-daemon --unlock --components=secrets >/dev/null && "$0" "$@"' \
    "$program" "$@"
