#!/usr/bin/env bash
# Installs the Debian packages Kiv builds, tests and benchmarks with, then
# fetches the pinned JavaScript library Debian lacks (scripts/fetch-js.sh).
# A run with everything present does no apt or network work.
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
  groff-base ghostscript qt6-image-formats-plugins libimage-exiftool-perl python3-yaml
  libqpdf-dev qpdf libglib2.0-bin shared-mime-info
)

# npm fetches Mermaid; a Node.js from elsewhere that brings its own npm will do.
command -v npm >/dev/null || packages+=(nodejs npm)

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done
if [[ ${#missing[@]} -gt 0 ]]; then
  echo "[deps] installing: ${missing[*]}"
  sudo=""
  [[ $(id -u) -eq 0 ]] || sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -o DPkg::Lock::Timeout=300 -qq
  $sudo apt-get install -y -qq -o DPkg::Lock::Timeout=300 "${missing[@]}" >/dev/null
fi

bash "$(dirname "${BASH_SOURCE[0]}")/fetch-js.sh"
