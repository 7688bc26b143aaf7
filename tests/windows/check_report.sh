#!/usr/bin/env bash
# kdk-report.exe under Wine against the Linux kdk-report: the console table,
# the JSON and the HTML page of the example log and of two rotated logs must
# be the same bytes but line ends (CR LF on Windows); bad input gives the
# same message and exit status.
# Usage: check_report.sh LINUX_BUILD_DIR WINDOWS_BUILD_DIR WINE
set -euo pipefail
linux=$1 windows=$2 wine=$3
# Relative paths, which both systems spell alike.
work=$windows/report-check
rm -rf "$work"
mkdir -p "$work"

head -30 examples/usage.log > "$work/first.log"
tail -n +31 examples/usage.log > "$work/second.log"

crlf() { sed 's/$/\r/'; }
compare() {  # name, then the arguments
  local name=$1
  shift
  local linux_status=0 windows_status=0
  "$linux/kdk-report" "$@" > "$work/$name.linux" 2>&1 || linux_status=$?
  "$wine" "$windows/kdk-report.exe" "$@" > "$work/$name.windows" 2>&1 || windows_status=$?
  if [ "$linux_status" != "$windows_status" ]; then
    echo "check_report: $name: exit status $windows_status under Wine, $linux_status on Linux"
    exit 1
  fi
  if ! crlf < "$work/$name.linux" | cmp -s - "$work/$name.windows"; then
    echo "check_report: $name differs under Wine:"
    diff <(crlf < "$work/$name.linux") "$work/$name.windows" | head -20
    exit 1
  fi
  echo "check_report: $name: same bytes but line ends"
}
compare table examples/usage.log
compare json --json - examples/usage.log
compare rotated --json - "$work/second.log" "$work/first.log"
compare missing no-such.log
compare bad_date --from 2019-02-30 examples/usage.log

"$linux/kdk-report" --html "$work/linux.html" examples/usage.log
"$wine" "$windows/kdk-report.exe" --html "$work/windows.html" examples/usage.log
if ! crlf < "$work/linux.html" | cmp -s - "$work/windows.html"; then
  echo "check_report: the HTML page differs under Wine"
  exit 1
fi
echo "check_report: html: same bytes but line ends"
