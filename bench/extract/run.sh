#!/usr/bin/env bash
# Extracts one split archive with ExtractArchive and with `7z x`, side by side,
# and reports wall time, CPU time and peak memory (/usr/bin/time -v).
#   bench/extract/run.sh [scratch folder] [rounds]
# The scratch folder (default /tmp/orvanta-bench-extract) keeps the generated tree
# and archive between runs: about 1.4 GiB of a few thousand mixed files, zipped by
# Info-ZIP into 200 MB volumes (a split set of about 1 GiB).
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
scratch="${1:-/tmp/orvanta-bench-extract}"
rounds="${2:-3}"

cmake -S "$root" -B "$root/build-bench" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DORVANTA_BUILD_UI=OFF -DORVANTA_BUILD_TESTS=OFF -DORVANTA_BUILD_BENCH=ON >/dev/null
cmake --build "$root/build-bench" -j2 --target orvanta_extract_bench >/dev/null
driver="$root/build-bench/bench/extract/orvanta_extract_bench"

mkdir -p "$scratch"
if [ ! -f "$scratch/client.zip" ]; then
  rm -rf "$scratch/source" "$scratch"/client.z*
  "$driver" generate "$scratch/source" 1400 3000
  (cd "$scratch/source" && zip -q -r -s 200m ../client.zip .)
fi
echo "archive: $(ls "$scratch"/client.z* | wc -l) volumes, $(du -cb "$scratch"/client.z* | tail -1 | cut -f1) bytes;" \
  "tree: $(find "$scratch/source" -type f | wc -l) files, $(du -sb "$scratch/source" | cut -f1) bytes"

# Prints "<wall s> <user s> <sys s> <peak MiB>" for one command.
measure() {
  local log="$scratch/time.log"
  /usr/bin/time -v -o "$log" "$@" >/dev/null
  awk -F': ' '
    /Elapsed \(wall clock\)/ { n = split($2, t, ":"); wall = (n == 3) ? t[1]*3600 + t[2]*60 + t[3] : t[1]*60 + t[2] }
    /User time/ { user = $2 } /System time/ { sys = $2 } /Maximum resident/ { rss = $2 }
    END { printf "%.2f %.2f %.2f %.1f\n", wall, user, sys, rss / 1024 }' "$log"
}

printf '%-6s %-5s %8s %8s %8s %10s\n' tool round wall_s user_s sys_s peak_MiB
for round in $(seq 1 "$rounds"); do
  for tool in orvanta 7z; do
    out="$scratch/out-$tool"
    rm -rf "$out"
    sync
    if [ "$tool" = orvanta ]; then
      read -r wall user sys rss < <(measure "$driver" extract "$scratch/client.zip" "$out")
    else
      read -r wall user sys rss < <(measure 7z x -y -o"$out" "$scratch/client.zip")
    fi
    printf '%-6s %-5s %8s %8s %8s %10s\n' "$tool" "$round" "$wall" "$user" "$sys" "$rss"
  done
done

diff -r "$scratch/out-orvanta" "$scratch/source" >/dev/null && echo "orvanta output equals the source tree"
rm -rf "$scratch/out-orvanta" "$scratch/out-7z"
