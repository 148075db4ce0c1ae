#!/bin/sh
# Makes the web response fuzzer's seed corpus, into the folder given: one file per exchange, byte 0 the
# request's kind (bit 0 a POST, bit 1 credentials, bit 2 https), then the server's answers in request
# order, separated by the fuzzer's separator line. Compressed bodies are made by gzip and by Python's
# zlib (deflate).
set -eu
out="$1"
mkdir -p "$out"
work="$out/.bodies"
mkdir -p "$work"
sep='\n--next-answer--\n'
printf 'a body that is compressed: %s\n' "$(seq 1 40 | tr '\n' ' ')" > "$work/plain"
gzip -9 -n -c "$work/plain" > "$work/plain.gz"
python3 -c 'import sys, zlib; sys.stdout.buffer.write(zlib.compress(open(sys.argv[1], "rb").read()))' \
  "$work/plain" > "$work/plain.deflate"
gzlen=$(stat -c %s "$work/plain.gz")
dflen=$(stat -c %s "$work/plain.deflate")

# seed <name> <kind byte> <printf text of the answers>
seed() { name="$1"; kind="$2"; shift 2; { printf "\\$(printf '%03o' "$kind")"; printf "$@"; } > "$out/$name"; }
# seedfile <name> <kind byte> <printf text of the header block> <body file>
seedfile() { { printf "\\$(printf '%03o' "$2")"; printf "$3"; cat "$4"; } > "$out/$1"; }

seed ok-length 0 'HTTP/1.1 200 OK\r\nContent-Length: 5\r\nContent-Type: text/plain\r\n\r\nhello'
seed ok-close 0 'HTTP/1.0 200 OK\r\nServer: fuzz\r\n\r\nthe body ends where the connection does'
seed ok-post 1 'HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok'
seed chunked 0 'HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n7;ext=1\r\n, world\r\n0\r\nX-Trailer: t\r\n\r\n'
seed chunked-cut 0 'HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nffff\r\nshort'
seed continue 1 'HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 201 Created\r\nContent-Length: 3\r\n\r\nnew'
seed not-found 0 'HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\n\r\nnot here.'
seed server-error 2 'HTTP/1.1 500 Internal Server Error\r\n\r\n'
seed huge-length 0 'HTTP/1.1 200 OK\r\nContent-Length: 3000000000\r\n\r\nabc'
seed folded 0 'HTTP/1.1 200 OK\r\nX-Long: first\r\n  continued\r\nContent-Length: 1\r\n\r\nx'
seed redirect-relative 0 "HTTP/1.1 301 Moved Permanently\\r\\nLocation: /other/place\\r\\nContent-Length: 0\\r\\n\\r\\n${sep}HTTP/1.1 200 OK\\r\\nContent-Length: 2\\r\\n\\r\\nok"
seed redirect-elsewhere 2 "HTTP/1.1 302 Found\\r\\nLocation: http://elsewhere.invalid:8080/x\\r\\n\\r\\n${sep}HTTP/1.1 401 Unauthorized\\r\\nWWW-Authenticate: Basic realm=\"r\"\\r\\nContent-Length: 0\\r\\n\\r\\n${sep}HTTP/1.1 200 OK\\r\\n\\r\\n"
seed redirect-post 1 "HTTP/1.1 303 See Other\\r\\nLocation: https://quelt-fuzz.invalid/seen\\r\\n\\r\\n${sep}HTTP/1.1 200 Connection established\\r\\n\\r\\n"
seed redirect-loop 0 "HTTP/1.1 302 Found\\r\\nLocation: /a\\r\\n\\r\\n${sep}HTTP/1.1 302 Found\\r\\nLocation: /b\\r\\n\\r\\n${sep}HTTP/1.1 307 Temporary Redirect\\r\\nLocation: /c\\r\\n\\r\\n"
seed basic-challenge 2 "HTTP/1.1 401 Unauthorized\\r\\nWWW-Authenticate: Basic realm=\"quelt\"\\r\\nContent-Length: 0\\r\\n\\r\\n${sep}HTTP/1.1 200 OK\\r\\nContent-Length: 3\\r\\n\\r\\nyes"
seed digest-refused 2 "HTTP/1.1 401 Unauthorized\\r\\nWWW-Authenticate: Digest realm=\"quelt\", nonce=\"abc123\", qop=\"auth\", algorithm=MD5\\r\\nContent-Length: 0\\r\\n\\r\\n${sep}HTTP/1.1 401 Unauthorized\\r\\nWWW-Authenticate: Digest realm=\"quelt\", nonce=\"def456\", stale=true\\r\\n\\r\\nno"
seed connect-refused 4 'HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\n\r\n'
seed connect-ok 6 'HTTP/1.1 200 Connection established\r\n\r\n'
seedfile gzip-body 0 "HTTP/1.1 200 OK\\r\\nContent-Encoding: gzip\\r\\nContent-Length: $gzlen\\r\\n\\r\\n" "$work/plain.gz"
seedfile gzip-chunked 0 "HTTP/1.1 200 OK\\r\\nTransfer-Encoding: gzip, chunked\\r\\n\\r\\n$(printf '%x' "$gzlen")\\r\\n" "$work/plain.gz"
printf '\r\n0\r\n\r\n' >> "$out/gzip-chunked"
seedfile deflate-body 0 "HTTP/1.1 200 OK\\r\\nContent-Encoding: deflate\\r\\nContent-Length: $dflen\\r\\n\\r\\n" "$work/plain.deflate"
rm -rf "$work"
