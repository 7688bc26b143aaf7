#!/usr/bin/env bash
# Rebuilds the seed corpus of the fuzz targets from the log writer:
#   fuzz/make_corpus.sh <build>/tools/logwriter/kdk-logwriter
# corpus/run/     a flags byte (see fuzz_run.cpp), an optional argument line,
#                 then a whole log: the descriptions in seeds/ and slices of
#                 random logs of every log version, clean and damaged
# corpus/parser/  a selector byte (see fuzz_parser.cpp), then one record line
#                 of each log version and layout found in those logs
set -euo pipefail
logwriter=${1:?usage: make_corpus.sh KDK_LOGWRITER}
here=$(cd "$(dirname "$0")" && pwd)
run_dir=$here/corpus/run
parser_dir=$here/corpus/parser
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
rm -rf "$run_dir" "$parser_dir"
mkdir -p "$run_dir" "$parser_dir"

# flags: 0x01 CSV mode, 0x02 path from MOLDRSTA, 0x04 UTF-8 locale, 0x08 arguments follow
seed() {  # seed NAME FLAGS_HEX [ARGUMENT_LINE] < log
  local name=$1 flags=$2 arguments=${3-}
  {
    printf "\\x$flags"
    [ -n "$arguments" ] && printf '%s\n' "$arguments"
    cat
  } > "$run_dir/$name"
}

for description in "$here"/seeds/*.txt; do
  name=$(basename "$description" .txt)
  "$logwriter" -o "$work/$name.log" "$description"
  seed "$name.summary" 00 < "$work/$name.log"
  seed "$name.csv" 05 < "$work/$name.log"
done
seed v2_capacity_switch.selected 08 "-f solverx,meshpro:7.0,viewer -y 2019 -m 2 -a 14 -M 3" \
  < "$work/v2_capacity_switch.log"
seed csv_text.csv-c-locale 01 < "$work/csv_text.log"
seed v0_every_layout.moldrsta 02 < "$work/v0_every_layout.log"

# The first 40 lines of random logs: startup line, records in every layout.
for version in 0 1 2; do
  for damage in 0 10; do
    name=random_v${version}_damage$damage
    "$logwriter" --random --seed $((version + 1)) --size 1K --versions $version \
      --damage-percent $damage -o "$work/$name.full"
    head -n 40 "$work/$name.full" > "$work/$name.log"
    seed "$name" 0$((damage == 0 ? 0 : 5)) < "$work/$name.log"
  done
done

# One record line per log version and layout: selector = layout + 1 + 6 * version.
cat "$work"/*.log | awk -v dir="$parser_dir" '
  /Startup/ { version = /v2\.0/ ? 2 : (/v1\.0/ ? 1 : 0); next }
  /#/ { next }
  $1 ~ /^[0-4]$/ && !seen[version, $1]++ {
    selector = $1 + 1 + 6 * version
    file = sprintf("%s/v%d_layout%d", dir, version, $1)
    printf "%c%s\n", selector, $0 > file
    close(file)
  }'
echo "corpus: $(ls "$run_dir" | wc -l) run seeds, $(ls "$parser_dir" | wc -l) parser seeds," \
  "$(du -sh "$here/corpus" | cut -f1)"
