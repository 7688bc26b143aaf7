#!/bin/sh
# Writes COUNT logs of one server into FOLDER, one a day as a server that
# rotates its log daily, each with a few features in use; every 50th has a
# tampered line (a finding).
#
#   make_rotated_logs.sh LOGWRITER FOLDER COUNT
set -eu
writer=$1 folder=$2 count=$3
mkdir -p "$folder"
i=0
while [ "$i" -lt "$count" ]; do
  # Day i after 2019-01-01 as the log writer's stamp.
  stamp=$(date -u -d "2019-01-01 08:00:00 UTC + $i days" '+%a %b %e %H:%M:%S %Y')
  damage=""
  if [ $((i % 50)) -eq 49 ]; then damage="damage=alter-body"; fi
  "$writer" -o "$folder/usage-$(printf %04d "$i").log" - <<DESCRIPTION
startup session=$((i + 1)) version=2 date="$stamp"
record feature=solverx user=alice status=0 tokens=1
record feature=solverx user=alice status=2 duration=$((3600 + i * 7)) tokens=1
record feature=meshpro version=7.0 capacity=4 user=bob status=2 duration=5400 tokens=2
record feature=meshpro version=7.0 capacity=4 user=carol status=1 $damage
shutdown
DESCRIPTION
  i=$((i + 1))
done
