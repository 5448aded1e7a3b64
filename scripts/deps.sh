#!/usr/bin/env bash
# Installs the Debian packages Kiv builds, tests and benchmarks with.
# A run with everything present does no apt work.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev qt6-pdf-dev
  qt6-webengine-dev qt6-webengine-dev-tools qt6-webchannel-dev qt6-tools-dev qt6-l10n-tools
  qt6-qpa-plugins libqt6opengl6-dev qt6-translations-l10n
  libre2-dev libabsl-dev zlib1g-dev libzip-dev libgit2-dev libssl-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth clangd universal-ctags fonts-dejavu-core fonts-droid-fallback imagemagick
  ripgrep git openssl zip poppler-utils libjs-markdown-it
  pandoc live-manual-epub ubuntu-packaging-guide-epub libxml2-utils epubcheck unzip unrtf
  groff-base ghostscript
)

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "[deps] installing: ${missing[*]}"
sudo=""
[[ $(id -u) -eq 0 ]] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -o DPkg::Lock::Timeout=300 -qq
$sudo apt-get install -y -qq -o DPkg::Lock::Timeout=300 "${missing[@]}" >/dev/null
