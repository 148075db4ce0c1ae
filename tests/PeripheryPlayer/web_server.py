#!/usr/bin/env python3
"""The web requests' test server: HTTP/1.1 on 127.0.0.1 and 127.0.0.2 and, when openssl exists, HTTPS
on 127.0.0.1 with a self-signed certificate made here. Writes one line of JSON with the base URLs (and
a port that nothing listens on) to the file given, then serves until it is killed.

usage: web_server.py PORTS_FILE SCRATCH_DIR
"""
import base64
import http.server
import json
import math
import os
import struct
import zlib
import socket
import ssl
import subprocess
import sys
import threading


def picture_png():
    """A 3 x 2 RGBA PNG: the top row red, green, blue; the bottom row white, black, half-transparent grey."""
    rows = [bytes([255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255]),
            bytes([255, 255, 255, 255, 0, 0, 0, 255, 128, 128, 128, 128])]
    raw = b"".join(b"\0" + row for row in rows)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 3, 2, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


def tone_wav():
    """One second of a 440 Hz sine at half scale: 16-bit mono PCM at 22050 Hz in a WAV file."""
    rate = 22050
    samples = b"".join(struct.pack("<h", int(16383 * math.sin(2 * math.pi * 440 * i / rate))) for i in range(rate))
    header = struct.pack("<4sI4s4sIHHIIHH4sI", b"RIFF", 36 + len(samples), b"WAVE", b"fmt ", 16, 1, 1, rate,
                         rate * 2, 2, 16, b"data", len(samples))
    return header + samples


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    other_base = ""
    scratch = ""

    def log_message(self, *args):
        pass

    def reply(self, status, body, headers=()):
        self.send_response(status)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def request_body(self):
        return self.rfile.read(int(self.headers.get("Content-Length", "0")))

    def do_POST(self):
        body = self.request_body()
        if self.path == "/echo":
            self.reply(200, body, [("Content-Type", "application/octet-stream"),
                                   ("X-Seen-Custom", self.headers.get("X-Custom", "none")),
                                   ("X-Seen-Type", self.headers.get("Content-Type", "none"))])
        else:
            self.reply(404, b"no such page")

    def do_GET(self):
        path = self.path
        authorization = self.headers.get("Authorization")
        if path == "/latin1":
            self.reply(200, "caf\u00e9 cr\u00e8me".encode("latin-1"),
                       [("Content-Type", 'text/plain; charset="iso-8859-1"')])
        elif path == "/picture":
            self.reply(200, picture_png(), [("Content-Type", "image/png")])
        elif path in ("/tone.WAV?take=1", "/tone.ogg"):
            # The extension names the clip's format (in capitals, with a query, still a WAV); an Ogg
            # Vorbis one is refused before its bytes are looked at.
            self.reply(200, tone_wav(), [("Content-Type", "audio/wav")])
        elif path == "/utf8":
            self.reply(200, "caf\u00e9 \u263a".encode("utf-8"), [("Content-Type", "text/plain")])
        elif path == "/twice":
            self.reply(200, b"ok", [("X-Twice", "first"), ("X-Twice", "second"), ("x-lower", "kept")])
        elif path in ("/stream", "/stream-cut"):
            # A compressed web stream the test wrote into the scratch folder, whole or cut short.
            with open(os.path.join(Handler.scratch, "sample.stream"), "rb") as stream:
                body = stream.read()
            self.reply(200, body if path == "/stream" else body[: len(body) // 2],
                       [("Content-Type", "application/octet-stream")])
        elif path in ("/ships", "/ships-again", "/ships-cut", "/ships-corrupt"):
            # The data builder's asset bundle: whole (twice, under two URLs), cut short, or with its
            # compressed data overwritten.
            with open(os.path.join(Handler.scratch, "ships.stream"), "rb") as stream:
                body = bytearray(stream.read())
            if path == "/ships-cut":
                body = body[: len(body) - 40]
            elif path == "/ships-corrupt":
                body[-120:-60] = b"\xff" * 60
            self.reply(200, bytes(body), [("Content-Type", "application/octet-stream")])
        elif path in ("/ships-broken", "/ships-misnamed"):
            with open(os.path.join(Handler.scratch, path[1:] + ".stream"), "rb") as stream:
                self.reply(200, stream.read(), [("Content-Type", "application/octet-stream")])
        elif path == "/stream-too-large":
            # The sample stream's header and the first bytes of its body, whose decompressed size claims
            # nearly 4 GiB.
            with open(os.path.join(Handler.scratch, "sample.stream"), "rb") as stream:
                body = bytearray(stream.read())
            header_size = struct.unpack(">I", bytes(body[23:27]))[0]
            body[header_size + 5:header_size + 9] = struct.pack("<I", 0xF0000000)
            self.reply(200, bytes(body[:header_size + 13 + 64]), [("Content-Type", "application/octet-stream")])
        elif path == "/harbor":
            with open(os.path.join(Handler.scratch, "harbor.stream"), "rb") as stream:
                self.reply(200, stream.read(), [("Content-Type", "application/octet-stream")])
        elif path == "/missing":
            self.reply(404, b"nothing here")
        elif path == "/huge":
            # Declares a body past 2147483647 bytes and sends a piece of it.
            self.send_response(200)
            self.send_header("Content-Length", "3000000000")
            self.end_headers()
            self.close_connection = True
            try:
                self.wfile.write(b"x" * 4096)
                self.wfile.flush()
                self.connection.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass  # the player hung up first
        elif path == "/short":
            self.send_response(200)
            self.send_header("Content-Length", "1000")
            self.end_headers()
            self.wfile.write(b"only a part")
            self.wfile.flush()
            self.close_connection = True
            self.connection.shutdown(socket.SHUT_RDWR)
        elif path == "/private":
            expected = "Basic " + base64.b64encode(b"alice:s3cret").decode()
            if authorization == expected:
                self.reply(200, b"welcome alice")
            else:
                self.reply(401, b"who are you", [("WWW-Authenticate", 'Basic realm="test"')])
        elif path == "/private-at":
            # A password holding a raw "@".
            expected = "Basic " + base64.b64encode(b"alice:se@cr3t").decode()
            if authorization == expected:
                self.reply(200, b"welcome alice")
            else:
                self.reply(401, b"who are you", [("WWW-Authenticate", 'Basic realm="test"')])
        elif path == "/private-empty":
            # Protected, and satisfied by an empty user and password.
            if authorization == "Basic " + base64.b64encode(b":").decode():
                self.reply(200, b"welcome nobody")
            else:
                self.reply(401, b"who are you", [("WWW-Authenticate", 'Basic realm="test"')])
        elif path == "/seen-request":
            # What the request carried, for the credential checks.
            self.reply(200, ("path=%s authorization=%s" % (path, authorization or "none")).encode())
        elif path == "/to-other-host":
            self.reply(302, b"", [("Location", Handler.other_base + "/seen-request")])
        elif path.startswith("/loop"):
            count = int(path[5:] or "0")
            self.reply(302, b"", [("Location", "/loop%d" % (count + 1))])
        elif path == "/to-ftp":
            self.reply(302, b"", [("Location", "ftp://127.0.0.1/file")])
        else:
            self.reply(404, b"no such page")


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True


def serve(server):
    threading.Thread(target=server.serve_forever, daemon=True).start()


def main():
    ports_file, scratch = sys.argv[1], sys.argv[2]
    Handler.scratch = scratch
    plain = Server(("127.0.0.1", 0), Handler)
    other = Server(("127.0.0.2", 0), Handler)
    Handler.other_base = "http://127.0.0.2:%d" % other.server_address[1]
    serve(plain)
    serve(other)
    ports = {"base": "http://127.0.0.1:%d" % plain.server_address[1], "other": Handler.other_base}

    # Bound and never listening, and held for the server's life: no other program (nor the servers
    # below) can take the port meanwhile, and connections to it are refused.
    closed = socket.socket()
    closed.bind(("127.0.0.1", 0))
    ports["closed"] = "http://127.0.0.1:%d" % closed.getsockname()[1]

    key = os.path.join(scratch, "key.pem")
    cert = os.path.join(scratch, "cert.pem")
    made = subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key,
                           "-out", cert, "-days", "1", "-subj", "/CN=127.0.0.1"],
                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode == 0
    if made:
        secure = Server(("127.0.0.1", 0), Handler)
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(cert, key)
        secure.socket = context.wrap_socket(secure.socket, server_side=True)
        serve(secure)
        ports["secure"] = "https://127.0.0.1:%d" % secure.server_address[1]

    with open(ports_file + ".part", "w") as out:
        out.write(json.dumps(ports) + "\n")
    os.rename(ports_file + ".part", ports_file)
    threading.Event().wait()


if __name__ == "__main__":
    main()
