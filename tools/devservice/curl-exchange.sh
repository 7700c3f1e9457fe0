#!/usr/bin/env bash
# One exchange with the local dev service using curl alone, as the client makes
# it: login, the player's list, adding and removing a game, the catalogue, the
# update manifest and a ranged fetch of an archive volume. Each step prints one
# line, "step: answer".
#
#   tools/devservice/curl-exchange.sh BASE_URL DATA_DIR [ACCOUNT PASSWORD]
#
# BASE_URL is the address the server printed on start; the signing key is read
# from DATA_DIR/service.ini. The account defaults to demo / demo123.
set -euo pipefail

if [ $# -lt 2 ]; then
  sed -n '/^#   tools/p' "$0" | cut -c3- >&2
  exit 2
fi
base="$1"
data="$2"
account="${3:-demo}"
password="${4:-demo123}"
game=7

key="$(sed -n 's/^SignKey=//p' "$data/service.ini" | tr -d '\r')"

md5_upper() {
  printf '%s' "$1" | md5sum | cut -d' ' -f1 | tr 'a-f' 'A-F'
}

# The signature: MD5 of the signed values written one after the other, followed
# by the key. The values go over the wire percent-encoded; the signature is over
# the values themselves.
sign() {
  md5_upper "$1$key"
}

member() {
  sed -n "s/.*\"$1\":\"\\([^\"]*\\)\".*/\\1/p"
}

digest="$(md5_upper "$password")"
t="$(date +%s)"
login="$(curl -fsS "$base/User/login" \
  --data-urlencode "account=$account" --data-urlencode "password=$digest" \
  --data-urlencode "_time=$t" --data-urlencode "sign=$(sign "$account$digest$t")")"
echo "login: $login"
token="$(printf '%s' "$login" | member token)"

t="$(date +%s)"
echo "info: $(curl -fsS -G "$base/User/info" \
  --data-urlencode "token=$token" --data-urlencode "_time=$t" --data-urlencode "sign=$(sign "$token$t")")"

for step in add del; do
  t="$(date +%s)"
  echo "$step: $(curl -fsS "$base/game/$step" \
    --data-urlencode "token=$token" --data-urlencode "game_id=$game" \
    --data-urlencode "_time=$t" --data-urlencode "sign=$(sign "$game$t")")"
done

t="$(date +%s)"
list="$(curl -fsS -G "$base/game/list" --data-urlencode "_time=$t" --data-urlencode "sign=$(sign "$t")")"
echo "list: $list"

echo "manifest: $(curl -fsS "$base/Update/orvanta/UpdateInfo.json")"

volume="$(printf '%s' "$list" | grep -o '"client_url":"[^"]*"' | head -n 1 | member client_url)"
size="$(curl -fsS -I "$volume" | tr -d '\r' | sed -n 's/^Content-Length: //Ip')"
answer="$(curl -fsS -r 0-99 -D - -o /dev/null -w 'bytes %{size_download}' "$volume" | tr -d '\r')"
status="$(printf '%s\n' "$answer" | sed -n '1s/^HTTP\/[0-9.]* \([0-9]*\).*/\1/p')"
range="$(printf '%s\n' "$answer" | sed -n 's/^Content-Range: //Ip')"
echo "volume: $volume size $size, range 0-99: HTTP $status, Content-Range $range, $(printf '%s\n' "$answer" | tail -n 1)"
