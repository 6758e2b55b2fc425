#!/usr/bin/env bash
# The Mosquitto configuration and ACL of docs/central.md, as printed there,
# run on 127.0.0.1 with a CA made for the run: a logger writes below its own
# name only, a reader reads it, a wrong password and a connection without
# TLS are refused.
set -euo pipefail
doc=$(realpath "$1")
work=$(mktemp -d "${TMPDIR:-/tmp}/kaldo_central_XXXXXX")
broker_pid=""
cleanup() {
  [[ -n "$broker_pid" ]] && kill "$broker_pid" 2>/dev/null && wait "$broker_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
PATH="/usr/sbin:$PATH"

# The fenced block after a marker line.
block() {
  awk -v mark="<!-- $1 -->" '$0 == mark {on = 1; next} on && /^<!-- end -->/ {exit}
       on && !/^```/ {print}' "$doc"
}

port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
cd "$work"
openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 \
  -subj /CN=central-ca -keyout ca.key -out ca.crt 2>/dev/null
openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -subj /CN=broker \
  -keyout broker.key -out broker.csr 2>/dev/null
echo "subjectAltName=IP:127.0.0.1" >ext.cnf
openssl x509 -req -in broker.csr -CA ca.crt -CAkey ca.key -CAcreateserial -days 2 \
  -extfile ext.cnf -out broker.crt 2>/dev/null
mosquitto_passwd -c -b passwd room7 room7-pw
mosquitto_passwd -b passwd telegraf telegraf-pw

block mosquitto.conf | sed -e "s|/etc/mosquitto/certs/|$work/|; s|/etc/mosquitto/|$work/|" \
  -e "s|/var/lib/mosquitto/|$work/|" -e "s|^listener 8883$|listener $port 127.0.0.1|" >mosquitto.conf
block acl >acl
grep -q "^listener $port 127.0.0.1$" mosquitto.conf || { echo "FAIL: no listener line in the page"; exit 1; }
[[ -s acl ]] || { echo "FAIL: no ACL in the page"; exit 1; }
# Only for running as root in a test: the broker keeps the account.
{ [[ $(id -u) == 0 ]] && echo "user root"; echo "log_dest file $work/mosquitto.log"; } >>mosquitto.conf

mosquitto -c mosquitto.conf &
broker_pid=$!
for _ in $(seq 100); do
  (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break
  sleep 0.05
done

tls=(-h 127.0.0.1 -p "$port" --cafile ca.crt -q 1)
mosquitto_sub "${tls[@]}" -u telegraf -P telegraf-pw -t 'kaldo8/#' -v -W 4 >received.txt 2>/dev/null &
sub=$!
sleep 0.5
mosquitto_pub "${tls[@]}" -u room7 -P room7-pw -t kaldo8/north/room7/reading -m own
mosquitto_pub "${tls[@]}" -u room7 -P room7-pw -t kaldo8/north/room8/reading -m foreign || true
if mosquitto_pub "${tls[@]}" -u room7 -P wrong -t kaldo8/north/room7/reading -m x 2>/dev/null; then
  echo "FAIL: a wrong password was let in"
  exit 1
fi
if mosquitto_pub -h 127.0.0.1 -p "$port" -u room7 -P room7-pw -t kaldo8/north/room7/reading \
  -m plain 2>/dev/null; then
  echo "FAIL: a connection without TLS was let in"
  exit 1
fi
wait "$sub" || true
grep -qx 'kaldo8/north/room7/reading own' received.txt || { echo "FAIL: the logger's own topic did not arrive"; cat received.txt; exit 1; }
if grep -q foreign received.txt; then
  echo "FAIL: a logger wrote below another logger's name"
  exit 1
fi
echo "docs/central.md: configuration and ACL work as described"
