#!/usr/bin/env bash
# Fetches the chart library that every HTML report carries inline (uPlot, MIT)
# from the npm registry, checks the package against the integrity recorded
# here, and copies the shipped files beside this script. Run it to move to a
# new version: change both lines below, run, look at the diff, commit.
set -euo pipefail

version=1.6.32
integrity=sha512-KIMVnG68zvu5XXUbC4LQEPnhwOxBuLyW1AHtpm6IKTXImkbLgkMy+jabjLgSLMasNuGGzQm/ep3tOkyTxpiQIw==

here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

npm pack "uplot@${version}" --silent >/dev/null
tarball="uplot-${version}.tgz"
# Our own digest of the downloaded bytes, not the registry's word for it.
actual="sha512-$(node -e '
  const data = require("fs").readFileSync(process.argv[1]);
  process.stdout.write(require("crypto").createHash("sha512").update(data).digest("base64"));
' "$tarball")"
if [ "$actual" != "$integrity" ]; then
  echo "fetch.sh: uplot@${version} has integrity ${actual}, expected ${integrity}" >&2
  exit 1
fi

tar xzf "$tarball"
cp package/dist/uPlot.iife.min.js package/dist/uPlot.min.css package/LICENSE "$here/"
cd "$here"
{
  echo "# uplot@${version} ${integrity}"
  sha256sum uPlot.iife.min.js uPlot.min.css LICENSE
} > SHA256SUMS
echo "fetch.sh: uplot@${version} copied to ${here}"
