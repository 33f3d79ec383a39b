#!/usr/bin/env bash
# Installs the Debian packages of scripts/debian-packages.txt that are not installed yet.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
# A line is a package name, optionally followed by "unless-command CMD": then the package is
# only wanted when no CMD is on the PATH (it may come from elsewhere, e.g. npm inside Node.js).
wanted=()
missing=()
while read -r p rule cmd _; do
  [ -z "$p" ] && continue
  case "$p" in \#*) continue ;; esac
  wanted+=("$p")
  if [ "$rule" = "unless-command" ] && command -v "$cmd" >/dev/null 2>&1; then continue; fi
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done < "$here/debian-packages.txt"
if [ ${#missing[@]} -eq 0 ]; then
  echo "setup: all ${#wanted[@]} packages are installed"
  exit 0
fi
echo "setup: installing ${missing[*]}"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
