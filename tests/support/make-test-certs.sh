#!/usr/bin/env bash
# Makes a throw-away test CA and a server certificate signed by it, for loopback HTTPS tests.
#
#   make-test-certs.sh OUTDIR [NAME...]
#
# Writes into OUTDIR (which must exist): ca.pem, ca.key, server.pem, server.key, and other-ca.pem,
# a second CA that signed nothing (trusting it alone must refuse the server). The server
# certificate is valid for DNS launcher.tarvel.invalid and other.tarvel.invalid (another host, for
# tests that leave the launcher's), IP 127.0.0.1 and every extra NAME (an IPv4 address becomes an
# IP entry, anything else a DNS entry). Keys are P-256, valid for
# two days. Run it at test time into a temporary folder: never commit its output.
set -euo pipefail

out=${1:?usage: make-test-certs.sh OUTDIR [NAME...]}
shift
san="DNS:launcher.tarvel.invalid,DNS:other.tarvel.invalid,IP:127.0.0.1"
for name in "$@"; do
  if [[ $name =~ ^[0-9]+\.[0-9]+\.[0-9]+\.[0-9]+$ ]]; then
    san+=",IP:$name"
  else
    san+=",DNS:$name"
  fi
done

cd "$out"
# RSA keys: Wine's Schannel now and then refuses a valid ECDSA signature in a certificate chain
# ("CertGetCertificateChain error mask: 0x00000008", signature not valid), so EC keys made the
# Windows tests fail at random.
openssl req -x509 -newkey rsa:2048 -nodes -days 2 \
  -keyout ca.key -out ca.pem -subj "/CN=Tarvel Launcher Test CA" \
  -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" 2>/dev/null
openssl req -x509 -newkey rsa:2048 -nodes -days 2 \
  -keyout other-ca.key -out other-ca.pem -subj "/CN=Tarvel Launcher Other Test CA" \
  -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" 2>/dev/null
openssl req -newkey rsa:2048 -nodes \
  -keyout server.key -out server.csr -subj "/CN=launcher.tarvel.invalid" 2>/dev/null
printf '%s\n' "subjectAltName=$san" "basicConstraints=critical,CA:FALSE" \
  "keyUsage=critical,digitalSignature" "extendedKeyUsage=serverAuth" > server.ext
openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 2 \
  -extfile server.ext -out server.pem 2>/dev/null
rm -f server.csr server.ext ca.srl other-ca.key
