#!/usr/bin/env bash
# Runs the parameter exports or the firmware export of a host end to end against the simulated
# Brel and checks what the device and the files hold after them:
#
#   brel_exports.sh <simulator> <source folder> parameters <ParameterExportsHost>...
#   brel_exports.sh <simulator> <source folder> firmware <FirmwareDownloadHost>...
#
# parameters: on a pseudo-terminal listed as a serial port, an upload with the Brel package writes
# the device's values into a DCF; the DCF with changed values is downloaded, and the device has
# stored them (the simulator's state file).
# firmware: as node 1 on the simulated CAN bus behind the stand-in IXXAT adapter (the serial route
# offers no firmware download), a package for the Brel's hardware version is downloaded to a Brel
# that has lost its program; the device then runs a program and shows its whole identity again.
# The settings store is a temporary one; the dialogs run headless. Exit code 0 when every check
# passed, 1 when one failed (each failed check prints a line), 2 when the simulator did not come up
# or a package could not be made.
set -euo pipefail
simulator=$1 source=$2 mode=$3
shift 3

. "$(dirname "$0")/simulator_session.sh"
files() { python3 "$source/tests/m32/brel_files.py" "$@"; }

failures=0
check() { # <what> <expected> <actual>
  if [ "$2" != "$3" ]; then
    echo "FAILED $1: expected '$2', got '$3'"
    failures=$((failures + 1))
  fi
}

# Runs the host with the arguments; its output is in $folder/host.out, its exit code in $host_status.
run_host() {
  host_status=0
  timeout 240 "${host[@]}" "$@" >"$folder/host.out" 2>&1 || host_status=$?
  cat "$folder/host.out"
}

# Writes the package of the folder's entries; what gsf printed only when it failed.
package() { # <package> <entry>...
  gsf createole "$@" >"$folder/gsf.out" 2>&1 || { cat "$folder/gsf.out" >&2; exit 2; }
}

# The state file's stored bytes of an object ("<index> <sub-index>" as the file writes them).
stored() { sed -n "s/^Parameter $1 $2 //p" "$folder/brel.state"; }

host=("$@")
case $mode in
  parameters)
    { cat "$source/simulator/models/brel.sim" "$source/tests/data/packages/brel-objects.sim"
      printf '%s\n' "Object 0x2200 1 UInt8 rw 0x5A" "Object 0x2200 2 UInt16 rw 0x1234" \
        "Object 0x2200 3 UInt32 rw 0xCAFEF00D" "Object 0x6081 0 UInt32 rw 1500"; } >"$folder/brel.sim"
    package "$folder/brel.pkg" "$source/tests/data/packages/brel/BrelFirmware1"

    # The device on the pseudo-terminal, its stored values in the state file.
    start_simulator --pty --register-port "-cf:$folder/brel.sim" "--state:$folder/brel.state"
    port=$printed
    run_host BREL "$port" upload "$folder/brel.pkg" "$folder/axis.dcf" "Line builder" "Axis 1" 0 0
    check "upload" "0 result 1 0xABCD" "$host_status $(grep -o 'result .*' "$folder/host.out")"
    check "the uploaded values" "2200sub1=90 2200sub2=4660 2200sub3=3405705229 6081=1500" \
      "$(files values "$folder/axis.dcf" 2200sub1 2200sub2 2200sub3 6081 | tr '\n' ' ' | sed 's/ $//')"
    check "the author" "CreatedBy=Line builder" "$(grep -o 'CreatedBy=[^[:cntrl:]]*' "$folder/axis.dcf")"

    files change "$folder/axis.dcf" "$folder/changed.dcf" 2200sub1=0x33 2200sub2=0xBEEF 2200sub3=0x12345678 6081=2500
    run_host BREL "$port" download "$folder/changed.dcf" 0 0
    check "download" "0 result 1 0xABCD" "$host_status $(grep -o 'result .*' "$folder/host.out")"
    stop_simulator
    check "the stored values" "33 EFBE 78563412 C4090000" \
      "$(stored 0x2200 0x01) $(stored 0x2200 0x02) $(stored 0x2200 0x03) $(stored 0x6081 0x00)"
    ;;
  firmware)
    # The Brel without a program: it answers only the hardware version in its identity.
    { cat "$source/simulator/models/brel.sim"
      echo "Object 0x1F50 1 Domain rw hex: size=262144"; } >"$folder/brel.sim"
    # The package: the Prax2 fixture's folder as the Brel's, for its hardware version 0x0200, with
    # a code file of 700 bytes.
    tree=$folder/package
    mkdir "$tree"
    cp -r "$source/tests/data/packages/prax2/Prax2Firmware1" "$tree/BrelFirmware1"
    firmware=$tree/BrelFirmware1
    sed -i -e 's/^HardwareVersion=0x6050/HardwareVersion=0x0200/' -e 's/Prax2Code\.vbnc/BrelCode.vbnc/' \
      "$firmware/Summary.txt"
    rm "$firmware/BinaryFiles/Prax2Code.vbnc"
    files code "$firmware/BinaryFiles/BrelCode.vbnc" 0x08000000 700
    package "$folder/brel.pkg" "$firmware"

    export ZELTO_CAN_ADAPTERS=$folder/adapters.txt
    echo "vci | USB-to-CAN V2 | HW000001 | 2 | HS" >"$ZELTO_CAN_ADAPTERS"
    # The simulator's own hub: it prints 127.0.0.1:<port> once the node is on the bus.
    start_simulator "--can-node:1,$folder/brel.sim" --program-time:0 --reset-time:100
    export ZELTO_CAN_HUB=${printed##*:}
    run_host BREL CANopen "IXXAT_USB-to-CAN V2 0" CAN0 1 "$folder/brel.pkg" 0 0 0
    check "the identity before" "identity before 0x02000000 0x00000000" \
      "$(grep -o 'identity before 0x[0-9A-F]* 0x[0-9A-F]*' "$folder/host.out")"
    check "download" "0 result 1 0x0" "$host_status $(grep -o 'result .*' "$folder/host.out")"
    # The program runs (control 1), and the identity holds the product code and revision number.
    check "the identity after" "identity after 0x02000001 0x01000000 0x01" \
      "$(grep -o 'identity after .*' "$folder/host.out")"
    ;;
  *)
    echo "unknown mode $mode" >&2
    exit 2
    ;;
esac
echo "$failures failed"
[ "$failures" -eq 0 ]
