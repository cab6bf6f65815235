#!/usr/bin/env bash
# Runs the C host of the open-device dialog with the Qt dialogs on the X server of $DISPLAY and
# drives its two dialogs with xdotool as a user would: the first to the device on the port with the
# rate 115200 and a time-out of 250 ms, the second cancelled with Escape. The host checks the
# handle it got and the cancelled dialog's answer. Its last four arguments are those that
# on_simulator.sh gives a host (the port and the device's names); the host gets the port only:
#
#   open_device_dialog.sh <host>... <port> <device> <protocol stack> <interface>
#
# Exit code 0 when the host passed its checks, 1 when it or a step of the dialogs failed.
set -euo pipefail
names=("${@: -4}")
host=("${@:1:$#-4}")
output=$(mktemp "${TMPDIR:-/tmp}/tarvex-m32-dialog-XXXXXX")
host_pid=""
finish() {
  if [ -n "$host_pid" ]; then
    kill -TERM "$host_pid" 2>/dev/null || true
    wait "$host_pid" 2>/dev/null || true
  fi
  rm -f "$output"
}
trap finish EXIT
fail() {
  echo "FAILED $1"
  cat "$output"
  exit 1
}

# The shown windows whose name (--name) or class (--class) is the text, but the one given.
windows() { # <--name|--class> <text> [<other window>]
  xdotool search --onlyvisible "$1" "^$2\$" 2>/dev/null | grep -vx "${3:-none}" || true
}
# Waits up to the seconds for such a window; prints its id.
wait_for_window() { # <seconds> <--name|--class> <text> [<other window>]
  local tries=$(($1 * 10)) found
  for ((i = 0; i < tries; ++i)); do
    found=$(windows "${@:2}" | head -n 1)
    if [ -n "$found" ]; then
      echo "$found"
      return 0
    fi
    sleep 0.1
  done
  return 1
}
# Gives the window the keyboard focus, trying again for up to 20 s (the X server may not give it at
# once while the window is still being mapped).
focus() { # <window>
  for ((i = 0; i < 4; ++i)); do
    timeout 5 xdotool windowfocus --sync "$1" && return 0
  done
  return 1
}
# Waits up to 20 s until no window of the class but the one given shows.
wait_for_no_other() { # <class> <other window>
  for ((i = 0; i < 200; ++i)); do
    [ -z "$(windows --class "$1" "$2")" ] && return 0
    sleep 0.1
  done
  return 1
}

TARVEX_UI=qt "${host[@]}" "${names[0]}" >"$output" 2>&1 &
host_pid=$!

# A 32-bit host under an emulator takes a while to show its first window.
first=$(wait_for_window 60 --name "Open Device") || fail "no Open Device dialog"
focus "$first" || fail "the dialog takes no focus"
xdotool key Tab
# From the Open button: Tab to each list, open it, type the item once its popup shows, take it and
# wait for the popup to go. The popup is the other window of the plug-in's application's class.
for item in "${names[1]}" "${names[2]}" "${names[3]}" "${names[0]}" 115200; do
  xdotool key Tab alt+Down
  wait_for_window 20 --class TarvexUiQt "$first" >/dev/null || fail "no list of $item"
  xdotool type --delay 30 "$item"
  xdotool key Return
  wait_for_no_other TarvexUiQt "$first" || fail "the list of $item stays"
done
xdotool key Tab ctrl+a type 250
xdotool key Return

second=$(wait_for_window 30 --name "Open Device" "$first") || fail "no second Open Device dialog"
focus "$second" || fail "the second dialog takes no focus"
xdotool key Escape

for ((i = 0; i < 300; ++i)); do
  kill -0 "$host_pid" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$host_pid" 2>/dev/null && fail "the host did not end"
status=0
wait "$host_pid" || status=$?
host_pid=""
cat "$output"
[ "$status" -eq 0 ] && grep -qx "0 failed" "$output"
