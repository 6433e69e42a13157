#!/bin/sh
# Regenerates the golden outputs of the Pascal oracle programs in
# tests/fixtures/bindings/fpc: each NAME.pas is compiled with Free Pascal
# and its printed output stored as NAME.out. The binding tests run the same
# programs with the script interpreter and compare; they never need fpc.
set -eu
dir="$(cd "$(dirname "$0")/.." && pwd)/tests/fixtures/bindings/fpc"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
for src in "$dir"/*.pas; do
    name="$(basename "$src" .pas)"
    cp "$src" "$work/$name.pas"
    (cd "$work" && fpc -v0 "$name.pas" >/dev/null)
    "$work/$name" >"$dir/$name.out"
    echo "$name.out"
done
