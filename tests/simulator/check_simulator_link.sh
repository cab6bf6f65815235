#!/bin/sh
# Fails when the simulator executable (first argument) holds code or data of the library's own
# objects (the other arguments: every object but the platform helpers'). The simulator speaks the
# wire from its own code, so that the two sides check each other.
set -eu
simulator=$1
shift
strong='$2 ~ /^[TDBR]$/ {print $3}'
library=$(mktemp)
trap 'rm -f "$library"' EXIT
nm --defined-only "$@" 2>/dev/null | awk "$strong" | sort -u > "$library"
shared=$(nm --defined-only "$simulator" | awk "$strong" | sort -u | comm -12 - "$library")
if [ -n "$shared" ]; then
  echo "PraxSimulator holds symbols of the library's objects:" >&2
  echo "$shared" | head -n 20 | c++filt >&2
  exit 1
fi
echo "PraxSimulator holds no symbol of the library's $# objects"
