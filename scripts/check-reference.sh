#!/usr/bin/env bash
# The field reference (docs/REFERENCE.md) and the data schema (docs/polyloop.schema.json) are what
# `polyloop --reference` and `polyloop --schema` write; this checks that the committed copies are
# those outputs, so a field added or described differently in a describe() updates the docs:
#   scripts/check-reference.sh POLYLOOP           fails, naming the stale file, when one differs
#   scripts/check-reference.sh POLYLOOP --update  writes both files
# POLYLOOP is the runner to ask (build/ci/bin/polyloop). CTest runs the check as reference_fresh.
set -euo pipefail
runner=${1:?usage: scripts/check-reference.sh POLYLOOP [--update]}
cd "$(dirname "$0")/.."
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
POLYLOOP_NO_GL=1 "$runner" --reference >"$tmp/REFERENCE.md"
POLYLOOP_NO_GL=1 "$runner" --schema "$tmp/polyloop.schema.json"
if [ "${2:-}" = "--update" ]; then
  cp "$tmp/REFERENCE.md" "$tmp/polyloop.schema.json" docs/
  echo "check-reference: wrote docs/REFERENCE.md and docs/polyloop.schema.json"
  exit 0
fi
stale=0
for f in REFERENCE.md polyloop.schema.json; do
  if ! diff -u "docs/$f" "$tmp/$f" >"$tmp/$f.diff"; then
    echo "check-reference: docs/$f is stale (the components' descriptions changed); differences:"
    head -40 "$tmp/$f.diff"
    stale=1
  fi
done
if [ $stale -ne 0 ]; then
  echo "check-reference: run bash scripts/check-reference.sh $runner --update and commit docs/"
  exit 1
fi
echo "check-reference: docs/REFERENCE.md and docs/polyloop.schema.json are up to date"
