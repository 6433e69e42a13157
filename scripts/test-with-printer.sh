#!/usr/bin/env bash
# Runs the tests that come nearest the print system (the report windows, the
# printer layer, the program's windows) again on a machine where a CUPS PDF
# queue is installed and is the default: no test may see the machine's
# printers, so they pass here as they do where there is none. Needs the
# ordinary build (scripts/build.sh) and root or sudo; the queue is removed
# and a scheduler this script started is stopped afterwards.
set -euo pipefail
cd "$(dirname "$0")/.."
sudo=""
if [ "$(id -u)" -ne 0 ]; then
  sudo="sudo"
fi
if ! dpkg-query -W -f='${Status}' printer-driver-cups-pdf 2>/dev/null | grep -q "install ok installed"; then
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends printer-driver-cups-pdf cups cups-client
fi
started=""
if ! lpstat -r >/dev/null 2>&1 || lpstat -r 2>&1 | grep -q "not running"; then
  # In the foreground (-f) behind the shell's &, so that $! is the
  # scheduler itself: the cleanup ends this one, never one started by a user.
  $sudo /usr/sbin/cupsd -f &
  started=$!
  for _ in $(seq 50); do
    lpstat -r 2>&1 | grep -q "is running" && break
    sleep 0.2
  done
fi
queue=DovetailTestPDF
model=$(lpinfo -m 2>/dev/null | awk 'tolower($0) ~ /cups-pdf/ { print $1; exit }')
$sudo lpadmin -p "$queue" -E -v cups-pdf:/ ${model:+-m "$model"}
$sudo lpadmin -d "$queue"
cleanup() {
  $sudo lpadmin -x "$queue" || true
  if [ -n "$started" ]; then
    $sudo kill "$started" 2>/dev/null || true
    wait "$started" 2>/dev/null || true
  fi
}
trap cleanup EXIT
echo "printer state: $(lpstat -d)"
jobs=$(nproc 2>/dev/null || echo 2)
status=0
for area in report_ui output app print; do
  ctest --test-dir "build/tests/$area" --output-on-failure -j"$jobs" "$@" || status=1
done
exit $status
