#!/usr/bin/env bash
# usage: make-signed-files.sh INPUT.dll OUTDIR
# Makes a throw-away test root and code-signing certificate, signs a copy of INPUT.dll as
# OUTDIR/VersionSigned.dll and spoils one byte of another signed copy (VersionTampered.dll).
set -euo pipefail
input="$1"
out="$2"
work="$out/signing"
rm -rf "$work"
mkdir -p "$work"
cat >"$work/cert.cnf" <<'CNF'
[req]
distinguished_name = dn
prompt = no
[dn]
C = US
O = Vandrel Test
CN = Calvix Test Root
[root]
basicConstraints = critical,CA:TRUE
keyUsage = critical,keyCertSign,cRLSign
subjectKeyIdentifier = hash
[signer]
basicConstraints = CA:FALSE
keyUsage = critical,digitalSignature
extendedKeyUsage = codeSigning
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid
CNF
quiet() { "$@" >"$work/log" 2>&1 || { cat "$work/log" >&2; exit 1; }; }
quiet openssl req -x509 -newkey rsa:2048 -nodes -keyout "$work/root.key" -out "$work/root.pem" -days 3650 \
  -config "$work/cert.cnf" -extensions root
quiet openssl req -newkey rsa:2048 -nodes -keyout "$work/signer.key" -out "$work/signer.csr" \
  -subj "/C=US/O=Vandrel Test/CN=Calvix Test Signer"
quiet openssl x509 -req -in "$work/signer.csr" -CA "$work/root.pem" -CAkey "$work/root.key" -CAcreateserial \
  -out "$work/signer.pem" -days 3650 -extfile "$work/cert.cnf" -extensions signer
quiet osslsigncode sign -certs "$work/signer.pem" -key "$work/signer.key" -n "Calvix test" \
  -in "$input" -out "$out/VersionSigned.dll.new"
cp "$out/VersionSigned.dll.new" "$out/VersionTampered.dll"
printf '\xa5' | dd of="$out/VersionTampered.dll" bs=1 seek=1100 conv=notrunc status=none
mv "$out/VersionSigned.dll.new" "$out/VersionSigned.dll"
