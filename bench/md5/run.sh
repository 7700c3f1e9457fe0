#!/usr/bin/env bash
# Hashes one 1 GiB file with Md5HexOfFile and with md5sum, side by side, and
# reports wall time, CPU time and peak memory (/usr/bin/time -v).
#   bench/md5/run.sh [scratch folder] [rounds]
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
scratch="${1:-/tmp/orvanta-bench-md5}"
rounds="${2:-3}"

cmake -S "$root" -B "$root/build-bench" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DORVANTA_BUILD_UI=OFF -DORVANTA_BUILD_TESTS=OFF -DORVANTA_BUILD_BENCH=ON >/dev/null
cmake --build "$root/build-bench" -j2 --target orvanta_md5_bench >/dev/null
driver="$root/build-bench/bench/md5/orvanta_md5_bench"

mkdir -p "$scratch"
file="$scratch/volume.bin"
if [ ! -f "$file" ]; then
  head -c 1073741824 /dev/urandom >"$file"
fi

measure() {
  local log="$scratch/time.log"
  /usr/bin/time -v -o "$log" "$@" >"$scratch/digest.txt"
  awk -F': ' '
    /Elapsed \(wall clock\)/ { n = split($2, t, ":"); wall = (n == 3) ? t[1]*3600 + t[2]*60 + t[3] : t[1]*60 + t[2] }
    /User time/ { user = $2 } /System time/ { sys = $2 } /Maximum resident/ { rss = $2 }
    END { printf "%.2f %.2f %.2f %.1f\n", wall, user, sys, rss / 1024 }' "$log"
}

# Both read the file from the page cache: one untimed pass warms it.
cat "$file" >/dev/null
printf '%-7s %-5s %8s %8s %8s %10s\n' tool round wall_s user_s sys_s peak_MiB
for round in $(seq 1 "$rounds"); do
  for tool in orvanta md5sum; do
    if [ "$tool" = orvanta ]; then
      read -r wall user sys rss < <(measure "$driver" "$file")
      ours="$(cut -d' ' -f1 "$scratch/digest.txt")"
    else
      read -r wall user sys rss < <(measure md5sum "$file")
      theirs="$(cut -d' ' -f1 "$scratch/digest.txt" | tr a-f A-F)"
    fi
    printf '%-7s %-5s %8s %8s %8s %10s\n' "$tool" "$round" "$wall" "$user" "$sys" "$rss"
  done
done
[ "$ours" = "$theirs" ] && echo "digests agree: $ours"
