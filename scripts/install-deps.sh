#!/bin/sh
# install-deps.sh: installs with apt-get whatever the build and the tests
# need and is not installed yet. Silent when everything is present.
set -eu

PACKAGES="cmake g++ make pkg-config zlib1g-dev libbz2-dev libminizip-dev libpcre2-dev libgd-dev libgtest-dev"

missing=""
for p in $PACKAGES; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $p"
  fi
done
[ -z "$missing" ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  SUDO=""
else
  SUDO="sudo"
fi
echo "install-deps: installing$missing"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq $missing
