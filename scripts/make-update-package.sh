#!/usr/bin/env bash
# Makes a program update from a built build folder: the package (.tar.gz of the installed tree, by CPack),
# its minisign signature and the control file the update check reads.
#
#   make-update-package.sh [-p <public key file>] <build folder> <output folder> <minisign secret key> \
#                          <address of the update folder> <address of the download page>
#
# The update folder's address is where the output folder's files will be served from (for example
# https://update.example/update); the control file names the package there, and the download page
# (page=) for copies that cannot install updates themselves. The signature must check with the public
# key clients verify updates with: the build's (LWB_UPDATE_PUBLIC_KEY), or the one in the file given
# with -p (a build without a key, or a change of keys: the clients' key). A secret key that does not
# belong to it stops the script before anything is written. minisign asks for the key's password
# unless the key was made without one. Publish the three files together; the control file last, so no
# client sees it before the package is in place.
set -euo pipefail
usage() {
  sed -n '2,15p' "$0" | sed 's/^# \{0,1\}//' >&2
  exit 2
}
fail() {
  echo "make-update-package.sh: $*" >&2
  exit 1
}
# The key line of a minisign public-key text: its last line that is not a comment.
key_line() { grep -v '^untrusted comment:' | tr -d ' \t\r' | grep -v '^$' | tail -n 1; }

pubfile=
if [ "${1:-}" = -p ]; then
  [ $# -ge 2 ] || usage
  pubfile=$2
  shift 2
fi
[ $# -eq 5 ] || usage
build=$(cd "$1" && pwd)
out=$2
key=$3
address=${4%/}
page=$5
case "$address" in http://* | https://*) ;; *) fail "the update folder's address must start with http:// or https://" ;; esac
case "$page" in http://* | https://*) ;; *) fail "the download page's address must start with http:// or https://" ;; esac

version=$(sed -n 's/.*kText = "\(.*\)";/\1/p' "$build/generated/platform/Version.h")
beta=$(sed -n 's/.*kIsBeta = \(.*\);/\1/p' "$build/generated/platform/Version.h")
buildkey=$(sed -n 's/.*kUpdatePublicKey = "\(.*\)";/\1/p' "$build/generated/platform/Version.h")
[ -n "$version" ] || fail "$build is not a configured build folder"
[ -r "$key" ] || fail "the secret key $key cannot be read"

# The public key the signature must check with.
publickey=$buildkey
if [ -n "$pubfile" ]; then
  [ -r "$pubfile" ] || fail "the public key file $pubfile cannot be read"
  publickey=$(key_line <"$pubfile")
  [ -n "$publickey" ] || fail "$pubfile holds no public key"
  if [ -n "$buildkey" ] && [ "$buildkey" != "$publickey" ]; then
    echo "make-update-package.sh: note: this build verifies later updates with another key ($buildkey)" >&2
  fi
fi
if [ -z "$publickey" ]; then
  fail "$build was built without a public key for updates; build with -DLWB_UPDATE_PUBLIC_KEY=<key line>, or name the public key clients verify with: -p <public key file>"
fi

[ -x "$build/app/larkspur-workbook" ] || fail "build $build first"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
rm -rf "$build/packages"
(cd "$build" && cpack --config CPackConfig.cmake -G TGZ >/dev/null)
package=$(ls "$build"/packages/larkspur-workbook-"$version"-*.tar.gz)
name=$(basename "$package")
cp "$package" "$work/$name"
minisign -S -s "$key" -m "$work/$name" -t "larkspur-workbook $version" >/dev/null
if ! check=$(minisign -V -P "$publickey" -m "$work/$name" 2>&1); then
  fail "the secret key $key does not belong to the public key clients verify updates with ($publickey); every client would refuse this package. Nothing was written.
$check"
fi

if [ "$beta" = true ]; then control=LarkspurWorkbookBeta_update.INF; else control=LarkspurWorkbook_update.INF; fi
{
  echo "version=$version"
  echo "page=$page"
  echo "package=$address/$name"
  echo "size=$(stat -c %s "$work/$name")"
  echo "sha256=$(sha256sum "$work/$name" | cut -d' ' -f1)"
} >"$work/$control"
mkdir -p "$out"
out=$(cd "$out" && pwd)
mv -f "$work/$name" "$out/$name"
mv -f "$work/$name.minisig" "$out/$name.minisig"
mv -f "$work/$control" "$out/$control"
echo "$out/$control"
