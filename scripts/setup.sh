#!/usr/bin/env bash
# Installs every Debian package that building, running and testing TAVOLINEX needs.
# Idempotent: only missing packages are installed, and the package lists are refreshed
# only when something has to be installed.
set -euo pipefail

PACKAGES=(
  g++ cmake ninja-build pkg-config ccache
  libgtest-dev libgmock-dev libbenchmark-dev
  nlohmann-json3-dev libfmt-dev zlib1g-dev libdeflate-dev libjpeg62-turbo-dev
  libglfw3-dev libgl-dev libgl1-mesa-dri libimgui-dev libstb-dev
  fonts-dejavu-core fonts-symbola
  clang-19 libclang-rt-19-dev
  xvfb xauth xdotool imagemagick x11-utils libx11-dev
  qpdf poppler-utils
  libxml2-utils
  libpq-dev postgresql openssl
  xdg-utils shared-mime-info desktop-file-utils libfile-mimeinfo-perl libglib2.0-bin
  cups-daemon cups-client cups-bsd printer-driver-cups-pdf
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ "${#missing[@]}" -gt 0 ]; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "Missing packages: ${missing[*]} (run this script as root)" >&2
    exit 1
  fi
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
