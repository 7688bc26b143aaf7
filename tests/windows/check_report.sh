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
# Compressed logs (zlib is linked into the .exe): one named, and a folder of
# rotated logs, some compressed, beside files that are not logs. Windows
# joins a folder's path with "\": compared as "/".
gzip -n -c "$work/first.log" > "$work/first.log.gz"
mkdir -p "$work/folder"
cp "$work/second.log" "$work/folder/usage.log"
gzip -n -c "$work/first.log" > "$work/folder/usage.log.1"
printf 'Logs of lic01\n' > "$work/folder/README"
: > "$work/folder/empty"
compare gz --json - "$work/first.log.gz"
head -c 300 "$work/first.log.gz" > "$work/cut.gz"
# Its message and exit status (-q: the message alone, whose order against
# standard output Wine does not keep).
compare cut_gz -q "$work/cut.gz"
compare_folder() {  # name, then the arguments
  local name=$1
  shift
  local linux_status=0 windows_status=0
  "$linux/kdk-report" "$@" > "$work/$name.linux" 2> "$work/$name.linux-err" || linux_status=$?
  "$wine" "$windows/kdk-report.exe" "$@" 2> "$work/$name.windows-err" |
    sed -e 's#\\\\#/#g' -e 's#\\#/#g' > "$work/$name.windows" || windows_status=$?
  sed -i -e 's#\\#/#g' "$work/$name.windows-err"
  if [ "$linux_status" != "$windows_status" ] ||
    ! crlf < "$work/$name.linux" | cmp -s - "$work/$name.windows" ||
    ! crlf < "$work/$name.linux-err" | cmp -s - "$work/$name.windows-err"; then
    echo "check_report: $name differs under Wine:"
    diff <(crlf < "$work/$name.linux") "$work/$name.windows" | head -20
    diff <(crlf < "$work/$name.linux-err") "$work/$name.windows-err" | head -20
    exit 1
  fi
  echo "check_report: $name: same bytes but line ends and path separators"
}
compare_folder folder --json - "$work/folder"
compare missing no-such.log
compare bad_date --from 2019-02-30 examples/usage.log

"$linux/kdk-report" --html "$work/linux.html" examples/usage.log
"$wine" "$windows/kdk-report.exe" --html "$work/windows.html" examples/usage.log
if ! crlf < "$work/linux.html" | cmp -s - "$work/windows.html"; then
  echo "check_report: the HTML page differs under Wine"
  exit 1
fi
echo "check_report: html: same bytes but line ends"
