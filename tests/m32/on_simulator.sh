#!/usr/bin/env bash
# Runs a host of the C interface against the device simulator: a Kora4 (with a 1000-byte domain
# 0x2201 beside its own objects) on a pseudo-terminal listed as a serial port, or as node 1 on the
# simulated CAN bus behind a stand-in CAN adapter. The host gets the port, the device's names and
# on CAN the node id as its arguments, after those given here:
#
#   on_simulator.sh <simulator> <models folder> <route> <host> [<host argument>...]
#
# <route> is rs232, ixxat or vector. The settings store is a temporary one; the dialogs run
# headless. The host's exit code is the script's; a simulator that does not come up gives 2.
set -euo pipefail
simulator=$1 models=$2 route=$3
shift 3

. "$(dirname "$0")/simulator_session.sh"
{ cat "$models/kora4.sim"; printf '\nObject 0x2201 0 Domain rw hex: size=1000\n'; } >"$folder/kora4.sim"

case $route in
  rs232)
    start_simulator --pty --register-port "-cf:$folder/kora4.sim"
    names=("$printed" KORA4 "ZELTO SERIAL V2" RS232)
    ;;
  ixxat | vector)
    export ZELTO_CAN_ADAPTERS=$folder/adapters.txt
    if [ "$route" = ixxat ]; then
      echo "vci | USB-to-CAN V2 | HW000001 | 2 | HS" >"$ZELTO_CAN_ADAPTERS"
      names=(CAN0 KORA4 CANopen "IXXAT_USB-to-CAN V2 0" 1)
    else
      echo "vector | VN1610 | 1001 | 2 | HS" >"$ZELTO_CAN_ADAPTERS"
      names=(CAN0 KORA4 CANopen "Vector_VN1610 Channel 1" 1)
    fi
    # The simulator's own hub: it prints 127.0.0.1:<port> once the node is on the bus.
    start_simulator "--can-node:1,$folder/kora4.sim"
    export ZELTO_CAN_HUB=${printed##*:}
    ;;
  *)
    echo "unknown route $route" >&2
    exit 2
    ;;
esac

status=0
timeout 240 "$@" "${names[@]}" || status=$?
exit "$status"
