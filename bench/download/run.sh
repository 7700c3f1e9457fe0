#!/usr/bin/env bash
# Times DownLoad (size probe, five ranged transfers, merge) against one curl and
# against aria2c -x5 -s5, all fetching the same file from a local nginx, in turn.
# Prints the median wall time of each, the ratios ours/peer and the peak memory
# (maximum resident set size of each process, as /usr/bin/time reports it).
#
#   bench/download/run.sh [SIZE_MB]       file size, default 1024 (1 GiB)
#   ROUNDS=7 bench/download/run.sh 256    rounds per tool, default 5
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
size_mb="${1:-1024}"
rounds="${ROUNDS:-5}"

for tool in /usr/bin/time curl aria2c nginx python3 cmake ninja; do
  if ! command -v "$tool" >/dev/null; then
    "$root/scripts/install-deps"
    break
  fi
done

build="$root/build-bench"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DORVANTA_BUILD_UI=OFF \
  -DORVANTA_BUILD_TESTS=OFF -DORVANTA_BUILD_BENCH=ON >/dev/null
cmake --build "$build" -j2 --target orvanta-bench-download >/dev/null
driver="$build/bench/download/orvanta-bench-download"

scratch="$(mktemp -d "${TMPDIR:-/tmp}/orvanta-bench-download.XXXXXX")"
nginx_pid=""
cleanup() {
  if [ -n "$nginx_pid" ]; then
    kill "$nginx_pid" 2>/dev/null || true
    wait "$nginx_pid" 2>/dev/null || true
  fi
  rm -rf "$scratch"
}
trap cleanup EXIT
# nginx started by root serves through workers running as an unprivileged user.
chmod 755 "$scratch"
mkdir -p "$scratch/www" "$scratch/out" "$scratch/temp"

echo "making a ${size_mb} MiB file in $scratch"
head -c "$((size_mb * 1024 * 1024))" /dev/urandom >"$scratch/www/volume.bin"
size="$(stat -c %s "$scratch/www/volume.bin")"

port="$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')"
cat >"$scratch/nginx.conf" <<CONF
worker_processes 1;
pid $scratch/nginx.pid;
error_log $scratch/error.log;
events { worker_connections 64; }
http {
  access_log off;
  sendfile on;
  tcp_nopush on;
  default_type application/octet-stream;
  client_body_temp_path $scratch/temp/body;
  proxy_temp_path $scratch/temp/proxy;
  fastcgi_temp_path $scratch/temp/fastcgi;
  uwsgi_temp_path $scratch/temp/uwsgi;
  scgi_temp_path $scratch/temp/scgi;
  server {
    listen 127.0.0.1:$port;
    root $scratch/www;
  }
}
CONF
nginx -e "$scratch/error.log" -p "$scratch" -c "$scratch/nginx.conf" -g 'daemon off;' &
nginx_pid=$!
url="http://127.0.0.1:$port/volume.bin"
ready=""
for _ in $(seq 50); do
  if curl -s -f -I -o /dev/null "$url"; then
    ready=1
    break
  fi
  sleep 0.1
done
if [ -z "$ready" ]; then
  echo "nginx does not serve $url; see its log:" >&2
  cat "$scratch/error.log" >&2
  exit 1
fi

# run NAME OUTPUT COMMAND...: one timed run; appends "seconds rss_kib" to NAME's record.
run() {
  local name="$1" output="$2"
  shift 2
  rm -f "$output"
  sync -f "$scratch"
  local start end
  start="$EPOCHREALTIME"
  /usr/bin/time -f "%M" -o "$scratch/rss" "$@" >"$scratch/log" 2>&1 || { echo "$name failed:" >&2; cat "$scratch/log" >&2; exit 1; }
  end="$EPOCHREALTIME"
  if [ "$(stat -c %s "$output" 2>/dev/null || echo 0)" != "$size" ]; then
    echo "$name produced no complete file" >&2
    exit 1
  fi
  if [ ! -e "$scratch/$name.checked" ]; then
    cmp -s "$output" "$scratch/www/volume.bin" || { echo "$name's copy differs" >&2; exit 1; }
    touch "$scratch/$name.checked"
  fi
  echo "$(awk -v s="$start" -v e="$end" 'BEGIN { printf "%.3f", e - s }') $(tail -n 1 "$scratch/rss")" \
    >>"$scratch/$name.times"
  rm -f "$output"
}

for round in $(seq "$rounds"); do
  echo "round $round of $rounds"
  run ours "$scratch/out/ours.bin" "$driver" "$url" "$scratch/out/ours.bin"
  run curl "$scratch/out/curl.bin" curl -s -f -o "$scratch/out/curl.bin" "$url"
  run aria2c "$scratch/out/aria2c.bin" aria2c -q -x5 -s5 --allow-overwrite=true -d "$scratch/out" -o aria2c.bin "$url"
done

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
peak_mib() { awk '{ if ($2 > m) m = $2 } END { printf "%.1f", m / 1024 }'; }

echo
printf "%-8s %12s %14s\n" tool "median s" "peak RSS MiB"
for name in ours curl aria2c; do
  printf "%-8s %12s %14s\n" "$name" "$(median <"$scratch/$name.times")" "$(peak_mib <"$scratch/$name.times")"
done
ours="$(median <"$scratch/ours.times")"
awk -v o="$ours" -v c="$(median <"$scratch/curl.times")" -v a="$(median <"$scratch/aria2c.times")" \
  'BEGIN { printf "ours/curl %.2f   ours/aria2c %.2f\n", o / c, o / a }'
