#!/usr/bin/env bash
# Sets up the machine, builds, and starts the waybill program in its working
# folder: $WOBELI_HOME, by default ~/wobeli (made when missing, with the
# waybill template installed into its dqf/ folder and the help text beside
# it; the program installs them itself too when they are missing).
set -euo pipefail
cd "$(dirname "$0")/.."
repo="$(pwd)"
bash scripts/setup.sh
bash scripts/build.sh
work="${WOBELI_HOME:-$HOME/wobeli}"
mkdir -p "$work/dqf"
if [ ! -e "$work/dqf/Frwobelidan.dqf" ]; then
  cp "$repo/resources/waybill/Frwobelidan.dqf" "$work/dqf/Frwobelidan.dqf"
fi
if [ ! -e "$work/说明文档.txt" ]; then
  cp "$repo/resources/waybill/说明文档.txt" "$work/说明文档.txt"
fi
cd "$work"
exec "$repo/build/bin/wobeli" "$@"
