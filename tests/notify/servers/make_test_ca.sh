#!/bin/bash
# Two certificate authorities of the test's own and a server certificate
# from each for 127.0.0.1 and localhost: ca.pem + server.pem/server.key, and
# other_ca.pem + other.pem/other.key (a server the client must refuse).
set -euo pipefail
dir=$1
mkdir -p "$dir"
cd "$dir"
make_ca() {  # name
  openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=KALDO8 test $1" \
    -keyout "$1.key" -out "$1.pem" \
    -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign" \
    2>/dev/null
}
make_server() {  # name ca
  openssl req -newkey rsa:2048 -nodes -subj "/CN=localhost" -keyout "$1.key" -out "$1.csr" \
    2>/dev/null
  printf 'subjectAltName=IP:127.0.0.1,DNS:localhost\nextendedKeyUsage=serverAuth\n' > "$1.ext"
  openssl x509 -req -in "$1.csr" -CA "$2.pem" -CAkey "$2.key" -CAcreateserial -days 2 \
    -extfile "$1.ext" -out "$1.pem" 2>/dev/null
}
make_ca ca
make_ca other_ca
make_server server ca
make_server other other_ca
