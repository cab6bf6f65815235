# Sourced by the scripts here that run a host against the device simulator ($simulator): a
# temporary folder that holds the settings store, headless dialogs, and the simulator started,
# stopped, and gone with the folder when the script ends.
folder=$(mktemp -d "${TMPDIR:-/tmp}/tarvex-m32-XXXXXX")
simulator_pid=""
stop_simulator() {
  if [ -n "$simulator_pid" ]; then
    kill -TERM "$simulator_pid" 2>/dev/null || true
    wait "$simulator_pid" 2>/dev/null || true
    simulator_pid=""
  fi
}
trap 'stop_simulator; rm -rf "$folder"' EXIT
export ZELTO_REGISTRY_ROOT=$folder/registry TARVEX_UI=headless

# Starts the simulator with the arguments and reads the line it prints once it serves (at most 10 s)
# into $printed; a simulator that does not come up ends the script with 2.
start_simulator() {
  rm -f "$folder/printed"
  mkfifo "$folder/printed"
  "$simulator" "$@" >"$folder/printed" 2>"$folder/simulator.err" &
  simulator_pid=$!
  exec 3<"$folder/printed"
  if ! IFS= read -r -t 10 printed <&3; then
    echo "the simulator did not come up:" >&2
    cat "$folder/simulator.err" >&2
    exit 2
  fi
}
