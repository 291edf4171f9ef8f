#!/usr/bin/env bash
# Makes a program update from a built build folder: the package (.tar.gz of the installed tree, by CPack),
# its minisign signature and the control file the update check reads.
#
#   make-update-package.sh <build folder> <output folder> <minisign secret key> <address of the update folder>
#
# The address is where the output folder's files will be served from (for example
# https://update.example/update); the control file names the package there. minisign asks for the
# key's password unless the key was made without one. Publish the three files together; the control
# file last, so no client sees it before the package is in place.
set -euo pipefail
if [ $# -ne 4 ]; then
  sed -n '2,11p' "$0" | sed 's/^# \{0,1\}//' >&2
  exit 2
fi
build=$(cd "$1" && pwd)
out=$2
key=$3
address=${4%/}
mkdir -p "$out"
out=$(cd "$out" && pwd)

version=$(sed -n 's/.*kText = "\(.*\)";/\1/p' "$build/generated/platform/Version.h")
beta=$(sed -n 's/.*kIsBeta = \(.*\);/\1/p' "$build/generated/platform/Version.h")
[ -n "$version" ] || { echo "make-update-package.sh: $build is not a configured build folder" >&2; exit 1; }

[ -x "$build/app/larkspur-workbook" ] || { echo "make-update-package.sh: build $build first" >&2; exit 1; }
rm -rf "$build/packages"
(cd "$build" && cpack --config CPackConfig.cmake -G TGZ >/dev/null)
package=$(ls "$build"/packages/larkspur-workbook-"$version"-*.tar.gz)
name=$(basename "$package")
cp "$package" "$out/$name"
rm -f "$out/$name.minisig"
minisign -S -s "$key" -m "$out/$name" -t "larkspur-workbook $version" >/dev/null

if [ "$beta" = true ]; then control=LarkspurWorkbookBeta_update.INF; else control=LarkspurWorkbook_update.INF; fi
{
  echo "version=$version"
  echo "package=$address/$name"
  echo "size=$(stat -c %s "$out/$name")"
  echo "sha256=$(sha256sum "$out/$name" | cut -d' ' -f1)"
} > "$out/$control"
echo "$out/$control"
