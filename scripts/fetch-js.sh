#!/usr/bin/env bash
# Fetches Mermaid, the one JavaScript library of the Markdown preview that
# Debian does not package, at a pinned version from the npm registry into a
# cache outside the source tree; the build copies it from there into the
# preview's asset folder. Nothing fetches it at run time.
#
# The tarball must match the sha512 pinned here before anything of it is
# unpacked. The library's folder appears in the cache only whole (unpacked
# beside it, then renamed), so a failed or interrupted run leaves nothing
# half-written, and a run with the folder present does no network work.
#
#   scripts/fetch-js.sh              fetch what is missing (scripts/deps.sh runs this)
#   scripts/fetch-js.sh --print-dir  print the library's folder in the cache
#
# The folder holds what the page loads, laid out as the asset folder's
# "mermaid/": mermaid.esm.min.mjs, the chunks it imports in
# chunks/mermaid.esm.min/, and the LICENSE and THIRD_PARTY_NOTICES files.
set -euo pipefail

version=12.4.1
integrity=sha512-8uCLCSeow+N6CrNzAB54lbNFipC1DOPXZeOTeSlfvJaNUohg0A9eebmJNxs4Ik/OyEDqmF2thvyCzkwkmNnTtg==

cache=${XDG_CACHE_HOME:-$HOME/.cache}/kiv/js
name=mermaid-$version
folder=$cache/$name
tarball=$cache/$name.tgz

if [[ ${1:-} == --print-dir ]]; then
  echo "$folder"
  exit 0
fi
[[ -d $folder ]] && exit 0

fail() {
  echo "[deps] $*" >&2
  exit 1
}

integrity_of() {
  printf 'sha512-%s' "$(openssl dgst -sha512 -binary "$1" | base64 -w0)"
}

mkdir -p "$cache"
work=$(mktemp -d "$cache/.$name.XXXXXX")
trap 'rm -rf "$work"' EXIT

source=$tarball
if [[ ! -f $tarball ]]; then
  echo "[deps] fetching mermaid $version from the npm registry"
  (cd "$work" && npm_config_update_notifier=false npm pack "mermaid@$version" \
     --pack-destination "$work" --ignore-scripts --silent >/dev/null) ||
    fail "could not fetch mermaid@$version with npm pack; nothing was cached"
  source=$work/$name.tgz
  [[ -f $source ]] || fail "npm pack left no $name.tgz; nothing was cached"
  [[ $(integrity_of "$source") == "$integrity" ]] ||
    fail "$name.tgz from the npm registry does not match the sha512 pinned in scripts/fetch-js.sh; nothing was cached"
elif [[ $(integrity_of "$tarball") != "$integrity" ]]; then
  fail "$tarball does not match the sha512 pinned in scripts/fetch-js.sh; nothing was unpacked." \
    "Remove it and run scripts/fetch-js.sh again"
fi

# Source maps only serve a debugger: they stay out.
tar -xzf "$source" -C "$work" --no-same-owner --exclude='*.map' \
  package/LICENSE package/THIRD_PARTY_NOTICES package/dist/mermaid.esm.min.mjs package/dist/chunks/mermaid.esm.min
unpacked=$work/$name
mkdir -p "$unpacked/chunks"
mv "$work/package/dist/mermaid.esm.min.mjs" "$unpacked/"
mv "$work/package/dist/chunks/mermaid.esm.min" "$unpacked/chunks/"
mv "$work/package/LICENSE" "$work/package/THIRD_PARTY_NOTICES" "$unpacked/"

[[ $source == "$tarball" ]] || mv "$source" "$tarball"
mv -T "$unpacked" "$folder"
