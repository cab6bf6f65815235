#!/bin/sh
# The generated description is written again from its table and must equal the committed one,
# and every description fixture is well-formed XML. Usage: check_fixtures.sh FIXTURE_FOLDER
set -eu
folder=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
/usr/bin/python3 "$folder/generate_xdd.py" "$work"
cmp "$work/generated.xdd" "$folder/generated.xdd"
cmp "$work/generated.expected" "$folder/generated.expected"
cmp "$work/sections.xdd" "$folder/sections.xdd"
for file in "$folder"/*.xdd; do
  xmllint --noout "$file"
done
