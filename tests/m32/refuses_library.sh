#!/usr/bin/env bash
# Runs a host that loads the library with dlopen on the library of the other width: the host must
# end with exit code 3 (the library did not load) and print the loader's error, which names the
# library's ELF class, not crash.
#
#   refuses_library.sh <library> <ELF class> <host>...
set -uo pipefail
library=$1 class=$2
shift 2
output=$(TARVEX_HOST_LIBRARY=$library timeout 60 "$@" CAN0 2>&1)
status=$?
echo "$output"
echo "exit code $status"
[ "$status" -eq 3 ] && grep -q "wrong ELF class: $class" <<<"$output"
