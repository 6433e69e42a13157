#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the program need.
# Idempotent: asks apt only for what is missing, and updates the package
# index once, only when something has to be installed.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config mold lld
  qt6-base-dev libqt6opengl6-dev libgl-dev qt6-translations-l10n
  libsqlcipher-dev zlib1g-dev libdeflate-dev libjpeg-dev libcups2-dev libffi-dev libharfbuzz-dev libfontconfig-dev
  libfreexl-dev libzip-dev
  # Opened at run time, not linked: named so that they stay when nothing
  # else needs them.
  libcups2 libsqlcipher0
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  fonts-wqy-zenhei fonts-liberation2 fonts-urw-base35 fonts-dejavu-core fontconfig
  cups cups-ipp-utils cups-filters
  cups-daemon cups-client cups-filters-core-drivers
  lua5.4
  # The reference the script interpreter's generated programs are run
  # against (tests/interp/fpc_differential.py).
  fp-compiler
  clang libclang-rt-14-dev
  python3-reportlab python3-xlwt poppler-utils
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

sudo=""
if [ "$(id -u)" -ne 0 ]; then
  sudo="sudo"
fi
echo "setup: installing ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
