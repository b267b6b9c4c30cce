#!/bin/sh
# Signs a built program as docs/signing.md says, with a throw-away
# certificate made here, and checks what a signature does:
#   sh sign-and-verify.sh PROGRAM WORK_DIR
# 1. the signed program verifies against that certificate, and not without it;
# 2. a program changed after signing no longer verifies;
# 3. with the signing time fixed, signing twice gives the same bytes, and
#    without it, different ones;
# 4. taking the signature off gives back the unsigned program byte for byte,
#    which is how a signed release is compared with a reproduced build.
# Needs openssl and osslsigncode (scripts/install-deps.sh installs both).
set -eu
program="$1"
work="$2"
rm -rf "$work"
mkdir -p "$work"
cd "$work"
fail() {
  echo "sign-and-verify: FAILED: $*" >&2
  exit 1
}

openssl req -x509 -newkey rsa:2048 -nodes -sha256 -days 2 -subj "/CN=vqPipeTools throw-away test signer" \
  -addext "extendedKeyUsage=codeSigning" -keyout key.pem -out cert.pem 2>openssl.log ||
  fail "openssl could not make the certificate: $(cat openssl.log)"

# sign IN OUT [TIME]: as docs/signing.md does it, offline (no time stamp).
sign() {
  osslsigncode sign -certs cert.pem -key key.pem -h sha256 -n "vqPipeTools" ${3:+-time "$3"} \
    -in "$1" -out "$2" >sign.log 2>&1 || fail "osslsigncode sign: $(cat sign.log)"
}

sign "$program" signed.exe 1700000000
osslsigncode verify -CAfile cert.pem -in signed.exe >verify.log 2>&1 ||
  fail "the signed program does not verify: $(cat verify.log)"
if osslsigncode verify -CAfile /dev/null -in signed.exe >/dev/null 2>&1; then
  fail "the signed program verifies without its certificate"
fi

cp signed.exe changed.exe
printf 'X' | dd of=changed.exe bs=1 seek=1024 conv=notrunc 2>/dev/null
if osslsigncode verify -CAfile cert.pem -in changed.exe >/dev/null 2>&1; then
  fail "a program changed after signing still verifies"
fi

sign "$program" signed-again.exe 1700000000
cmp -s signed.exe signed-again.exe || fail "two signings at the same fixed time differ"
sign "$program" signed-now-1.exe
sleep 1
sign "$program" signed-now-2.exe
if cmp -s signed-now-1.exe signed-now-2.exe; then
  fail "two signings at different times are the same: the signing time is not in the signature"
fi

osslsigncode remove-signature -in signed.exe -out unsigned.exe >remove.log 2>&1 ||
  fail "osslsigncode remove-signature: $(cat remove.log)"
cmp -s "$program" unsigned.exe || fail "the program without its signature differs from the unsigned one"

echo "sign-and-verify: $(basename "$program") signed, verified, refused when changed, and restored byte for byte"
