#!/usr/bin/env bash
# scripts/fetch-js.sh against caches made here, with the npm registry
# unreachable and, but for one case, npm replaced by a stand-in that records
# its calls and hands out a given tarball: what is cached is used without
# npm, a tarball that does not match the pinned sha512 stops the run with
# its message and leaves no folder behind, and a fetched tarball lands in
# the cache with its unpacked folder.
#
#   fetch-js-test.sh <repository>
# It takes the pinned tarball from the cache the set-up filled.
set -euo pipefail

repo=$1
good=$(bash "$repo/scripts/fetch-js.sh" --print-dir).tgz
[[ -f $good ]] || { echo "no pinned tarball at $good: run scripts/fetch-js.sh"; exit 1; }
name=$(basename "$good" .tgz)

sandbox=$(mktemp -d)
trap 'rm -rf "$sandbox"' EXIT
failures=0

# A copy of the pinned tarball with one byte changed.
damaged=$sandbox/damaged.tgz
cp "$good" "$damaged"
byte=$(dd if="$damaged" bs=1 skip=4096 count=1 2>/dev/null | od -An -tu1 | tr -d ' ')
printf "\\$(printf '%03o' $(((byte + 1) % 256)))" | dd of="$damaged" bs=1 seek=4096 conv=notrunc 2>/dev/null

mkdir -p "$sandbox/bin"
cat >"$sandbox/bin/npm" <<'STUB'
#!/usr/bin/env bash
echo "$*" >>"$NPM_CALLS"
[[ -n ${NPM_HANDS_OUT:-} ]] || exit 1
while [[ $# -gt 0 && $1 != --pack-destination ]]; do shift; done
cp "$NPM_HANDS_OUT" "$2/$NPM_NAME.tgz"
STUB
chmod +x "$sandbox/bin/npm"

# run <case> <cached tarball or -> <what npm hands out: a tarball, - for
#     nothing, or "real" for the real npm> <expected status>
#     <expected calls of the stand-in> <message the run must print, or ->
run() {
  local label=$1 cached=$2 hands_out=$3 status=$4 calls=$5 message=$6
  local home=$sandbox/$label
  local cache=$home/kiv/js
  mkdir -p "$cache"
  [[ $cached == - ]] || cp "$cached" "$cache/$name.tgz"
  local before=""
  [[ $cached == - ]] || before=$(sha512sum <"$cache/$name.tgz")
  : >"$home/calls"
  local got=0 path=$sandbox/bin:$PATH
  [[ $hands_out != real ]] || path=$PATH
  [[ $hands_out != - && $hands_out != real ]] || hands_out=""
  XDG_CACHE_HOME=$home PATH=$path NPM_CALLS=$home/calls NPM_NAME=$name NPM_HANDS_OUT=$hands_out \
    npm_config_registry=http://127.0.0.1:9/ npm_config_cache=$home/npm npm_config_fetch_retries=0 \
    bash "$repo/scripts/fetch-js.sh" >"$home/out" 2>&1 || got=$?
  local problems=()
  if [[ $status == 0 ]]; then
    [[ $got == 0 ]] || problems+=("exit status $got")
    [[ -f $cache/$name/mermaid.esm.min.mjs && -f $cache/$name/LICENSE ]] || problems+=("no module or licence")
    ls "$cache/$name"/chunks/mermaid.esm.min/*.mjs >/dev/null 2>&1 || problems+=("no chunks")
    [[ -z $(find "$cache/$name" -name '*.map') ]] || problems+=("source maps were unpacked")
    cmp -s "$cache/$name.tgz" "$good" || problems+=("the pinned tarball is not kept")
  else
    [[ $got != 0 ]] || problems+=("exit status 0")
    [[ ! -e $cache/$name ]] || problems+=("a folder was left in the cache")
    if [[ $cached == - ]]; then
      [[ ! -e $cache/$name.tgz ]] || problems+=("the refused tarball was cached")
    else
      [[ $(sha512sum <"$cache/$name.tgz") == "$before" ]] || problems+=("the cached tarball was changed")
    fi
  fi
  [[ -z $(find "$cache" -maxdepth 1 -name ".$name.*") ]] || problems+=("a work folder was left behind")
  [[ $(wc -l <"$home/calls") == "$calls" ]] || problems+=("npm was called $(wc -l <"$home/calls") times, not $calls")
  [[ $message == - ]] || grep -qF -- "$message" "$home/out" || problems+=("no message \"$message\"")
  report "$label" "$home/out" "${problems[@]}"
}

passes=0
# report <case> <its output> [problems...]
report() {
  local label=$1 out=$2
  shift 2
  if [[ $# -eq 0 ]]; then
    echo "PASS $label"
    passes=$((passes + 1))
  else
    echo "FAIL $label: $(IFS=';'; echo "$*")"
    sed 's/^/    /' "$out"
    failures=$((failures + 1))
  fi
}

run cached-tarball "$good" - 0 0 -
run damaged-cached-tarball "$damaged" - 1 0 "does not match the sha512 pinned in scripts/fetch-js.sh"
run fetched "-" "$good" 0 1 "fetching"
run damaged-download "-" "$damaged" 1 1 "from the npm registry does not match the sha512"
run npm-fails "-" "-" 1 1 "could not fetch"
run registry-unreachable "-" real 1 0 "could not fetch"

# With the folder present a second run succeeds and asks npm nothing.
home=$sandbox/fetched
: >"$home/calls"
problems=()
XDG_CACHE_HOME=$home PATH="$sandbox/bin:$PATH" NPM_CALLS=$home/calls npm_config_registry=http://127.0.0.1:9/ \
  bash "$repo/scripts/fetch-js.sh" >"$home/out" 2>&1 || problems+=("it failed")
[[ ! -s $home/calls ]] || problems+=("npm was called")
report cached-folder "$home/out" "${problems[@]}"

echo "$passes passed, $failures failed"
[[ $failures -eq 0 ]]
