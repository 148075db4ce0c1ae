#!/bin/sh
# Seeds of the network dispatcher's fuzzer: one file per message, byte 0 the report flag (0: data a
# remote peer sent, 1: the transport's own report), then the message.
set -e
out="$1"
mkdir -p "$out"
seed() { printf "$2" > "$out/$1"; }
seed client-init        '\000\203\000\000\000\001'
seed server-init        '\000\201\000\000\000\001\000\000\000\000\000\000\000\007\000\000\000\062\000\000\000\002\000\000\000\001\000\000\000\002'
seed server-init-zero   '\000\201\000\000\000\001\000\000\000\000\000\000\000\007\000\000\000\000\000\000\000\001\000\000\000\001'
seed stamped-state      '\000\033\000\000\000\000\000\000\000\001\177\100\001'
seed rpc                '\000\013\004Ping\000\000\000\010\252'
seed remove-rpcs        '\000\202\000\000\000\001\100\001\377\377\377\377'
seed remove-own-rpcs    '\000\202\377\377\377\377\000\377\377\377\377'
seed remove-rpcs-cut    '\000\202\000\000'
# Calls by name under the registered "Ping" (and one unknown name) from the endpoint the server counts
# as a player: kept, to be passed on to a player index, cut short, behind a time stamp.
seed rpc-buffered       '\000\013\004Ping\000\000\000\023\100\001\240'
seed rpc-relay          '\000\013\004Ping\000\000\000\064\100\001\370\000\000\000\002\000'
seed rpc-relay-cut      '\000\013\004Ping\000\000\000\024\100\001\370\000'
seed rpc-stamped        '\000\033\000\000\000\000\000\000\000\001\013\004Ping\000\000\000\023\100\001\240'
seed rpc-cut-view       '\000\013\004Ping\000\000\000\001\200'
seed rpc-unknown        '\000\013\004Nope\000\000\000\023\100\001\240'
seed report-accepted    '\001\016'
seed report-lost        '\001\024'
seed report-pong        '\001\034\000\000\000\000\000\000\000\001'
seed spoofed-accepted   '\000\016'
