#!/bin/sh
# Seeds of the transport datagram fuzzer, into the folder given: byte 0 (1: the secured server, 2: a
# fresh link whose handshake the records run), then records [op][length][bytes] (the ops are listed at
# the top of TransportDatagramFuzzer.cpp: 0 frame, 1 unsealed packet, 2 sealed at a nonce, 3 raw
# datagram, 4 key offer, 5 wait, 6 hello, 7 ready; plus 8: keep the datagram's own header, 64: the
# link's token in its connection requests, 128: keep the datagram's own proof bytes).
set -eu
out="$1"
work="$out/.records"
mkdir -p "$out" "$work"
byte() { printf "\\$(printf '%03o' "$1")"; }
begin() { byte "$1" > "$work/seed"; }
# rec <op> <printf text of the bytes>
rec() { op="$1"; shift; printf "$@" > "$work/record"; { byte "$op"; byte "$(stat -c %s "$work/record")"; \
        cat "$work/record"; } >> "$work/seed"; }
end() { mv "$work/seed" "$out/$1"; }

# ENet datagrams, each [header][4 bytes of the link's proof, written by the fuzzer unless op bit 7]
# [commands]: a DISCONNECT (acknowledged, with the notification's reason), a SEND_UNSEQUENCED with a
# sealed-looking payload, a SEND_FRAGMENT announcing far more than the size setting, a CONNECT, and
# reliable sends on channel 0 of sequence numbers the link has not used yet (a forger's).
disconnect='\200\000\000\000\000\000\000\000\204\377\000\001\000\000\000\023'
unsequenced='\000\000\000\000\000\000\111\000\000\001\000\001\000\005\002abcd'
fragment='\000\000\000\000\000\000\210\000\000\001\000\004\000\000\000\002\000\000\000\000\177\377\377\377\000\000\000\000data'
reliable='\200\000\000\000\000\000\000\000\206\000\000\100\000\002\001\356\206\000\000\101\000\002\001\356'
connect='\017\377\000\000\000\000\202\377\000\001\000\000\000\000\000\000\004\260\000\000\200\000\000\000\000\003\000\000\000\000\000\000\000\000\000\000\023\210\000\000\000\002\000\000\000\002\000\000\000%b\000\000\000\000'
# The token exchange's datagrams (ConnectionToken.h): a request, one cut short, and an answer that
# nobody asked for.
token_request='QUELTTQ\001\000\000\000\000\000\000\000\011\000\000\000\000'
token_short='QUELTTQ\001\000\000\000\000\000\000\000\011\000\000\000'
token_answer='QUELTTA\001\000\000\000\000\000\000\000\011\001\002\003\004'

for server in 0 1; do
  begin $server; rec 0 '\001hello'; rec 0 '\000\011junk'; rec 16 '\001unordered'; rec 32 '\001unreliable'; end after-user-$server
  begin $server; rec 0 '\001\033\000\000\000\000\000\000\000\012\001'; end after-stamped-$server
  begin $server; rec 131 "$reliable"; rec 131 "$disconnect"; rec 0 '\001after'; rec 3 "$reliable"; end after-forged-$server
  begin $server; rec 3 "$disconnect"; rec 0 '\001after'; end after-disconnect-$server
  begin $server; rec 3 "$unsequenced"; rec 3 "$fragment"; end after-datagrams-$server
  begin $server; rec 0 '\000\007\023'; end after-farewell-$server
  begin $((server + 2)); rec 4 ''; rec 6 ''; rec 5 ''; rec 7 ''; rec 0 '\001hi'; end before-handshake-$server
  begin $((server + 2)); rec 6 ''; rec 5 ''; rec 7 ''; end before-unsealed-hello-$server
  begin $((server + 2)); rec 4 ''; rec 7 ''; rec 6 ''; rec 0 '\000\002\000\000\000\000\000\000\000\001'; end before-out-of-order-$server
  begin $((server + 2)); rec 0 '\000\004abc'; rec 5 ''; rec 0 '\000\001\011\000\000\000\000\000\000\000\001\000\000\000\000\000\000\000\002\000\005quelt'; end before-short-offer-$server
  begin $((server + 2)); rec 75 "$connect" '\001'; rec 75 "$connect" '\002'; rec 75 "$connect" '\003'; end before-connects-$server
  begin $((server + 2)); rec 11 "$connect" '\004'; rec 75 "$connect" '\004'; end before-connect-without-token-$server
  begin $((server + 2)); rec 11 "$token_request"; rec 11 "$token_short"; rec 11 "$token_answer"; rec 5 ''; end before-tokens-$server
done
begin 1; rec 1 '\002\000\000\000\000\000\000\000\000\001\002\003\004\005\006\007\010\011\012\013\014\015\016\017\020\021'; end after-sealed-looking
begin 1; rec 2 '\000\000\000\000\000\000\000\000\001hello'; rec 2 '\000\000\000\000\000\000\000\000\001again'; \
  rec 2 '\000\000\000\000\000\000\003\350\001ahead'; rec 2 '\000\000\000\000\000\000\003\204\001behind'; end after-replay
begin 3; rec 4 ''; rec 6 ''; rec 5 ''; rec 1 '\002\000\000\000\000\000\000\000\000\001\002\003\004\005\006\007\010\011\012\013\014\015\016\017\020\021'; rec 3 "$disconnect"; end before-sealed-tampered
rm -rf "$work"
