#!/usr/bin/env bash
# Fails unless the shared library exports exactly the functions listed in the expected file.
set -euo pipefail
lib=$1 expected=$2
actual=$(nm -D --defined-only "$lib" | awk '{print $NF}' | sort -u)
wanted=$(sed -e '/^#/d' -e '/^$/d' "$expected" | sort -u)
if [ "$actual" != "$wanted" ]; then
  echo "exported symbols differ from $expected:"
  diff <(echo "$wanted") <(echo "$actual") || true
  exit 1
fi
echo "exports match ($(echo "$actual" | sed '/^$/d' | wc -l) symbols)"
