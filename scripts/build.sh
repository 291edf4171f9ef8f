#!/usr/bin/env bash
# Builds a build folder: build.sh <folder> [cmake --build options...]. A folder first built from an
# older tree can hold Qt's generated moc lists from before classes moved between files; the link then
# misses their meta-objects. When a build fails, the generated moc folders are cleared once and the
# build runs again (a real compile error fails twice and is reported).
set -euo pipefail
folder=$1
shift
if cmake --build "$folder" "$@"; then
  exit 0
fi
echo "Build failed; clearing Qt's generated moc files in $folder and building again." >&2
find "$folder" -type d -name '*_autogen' -prune -exec rm -rf {} +
cmake --build "$folder" "$@"
