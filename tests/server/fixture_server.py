#!/usr/bin/env python3
"""Stand-in for the vendor's catalogue API, for tests and for trying the explorer by hand.

Serves /v1/catalog, /v1/thumbs/<id> and /v1/textures/<id>/1080|4k on 127.0.0.1 from the JPEGs
in jpegs/ beside this file, and prints "PORT <n>" once it listens. Tests make it misbehave with
POST /_control and read request counts from GET /_stats (see fixture_server.h).

  fixture_server.py [--sample] [--tls] [--port N] [--exit-on-eof] [--thumbs FILE]

--sample   a catalogue of a few dozen textures in several categories (default: one per look)
--tls      HTTPS with a self-signed certificate made with openssl in a temporary folder
--exit-on-eof  stop when standard input closes, so a crashed test never leaves a server behind
--thumbs FILE  serve FILE as every thumbnail (a decompression bomb, say, to watch the explorer's memory)
"""

import argparse
import hashlib
import http.server
import json
import os
import shutil
import ssl
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
JPEGS = os.path.join(HERE, "jpegs")

# (look, category, recommended blend, fit, tags)
LOOKS = [
    ("grain", "Film Grain", "Overlay", "fill", ["grain", "film"]),
    ("dust", "Dust & Scratches", "Screen", "fill", ["dust", "specks"]),
    ("paper", "Paper", "Multiply", "stretch", ["paper", "fibre"]),
    ("leak", "Light Leaks", "Add", "fit", ["light", "warm"]),
    ("scratch", "Dust & Scratches", "Screen", "fill", ["scratches", "film"]),
    ("halftone", "Print", "Soft Light", "fill", ["print", "dots"]),
]
SAMPLE_VARIANTS = 6  # --sample: six textures per look


def read_jpeg(name):
    with open(os.path.join(JPEGS, name), "rb") as f:
        return f.read()


def jpeg_size(data):
    """Width and height from the first start-of-frame marker."""
    i = 2
    while i + 9 < len(data):
        marker, length = data[i + 1], int.from_bytes(data[i + 2:i + 4], "big")
        if marker in (0xC0, 0xC1, 0xC2):
            return int.from_bytes(data[i + 7:i + 9], "big"), int.from_bytes(data[i + 5:i + 7], "big")
        i += 2 + length
    return 0, 0


def build_catalog(sample):
    """The catalogue document and the bytes behind each path it names."""
    files, textures = {}, []
    for look, category, blend, fit, tags in LOOKS:
        thumb, q1080, q4k = (read_jpeg(f"{look}_{kind}.jpg") for kind in ("thumb", "1080", "4k"))
        ids = [f"{look}_{n:02d}" for n in range(1, SAMPLE_VARIANTS + 1)] if sample else [look]
        for n, tid in enumerate(ids, 1):
            qualities = {}
            for key, data in (("1080", q1080), ("4k", q4k)):
                width, height = jpeg_size(data)
                qualities[key] = {"size": len(data), "width": width, "height": height,
                                  "sha256": hashlib.sha256(data).hexdigest()}
                files[f"/v1/textures/{tid}/{key}"] = data
            files[f"/v1/thumbs/{tid}"] = thumb
            name = look.capitalize() + (f" {n:02d}" if sample else "")
            textures.append({"id": tid, "name": name, "category": category, "blend": blend,
                             "fit": fit, "tags": tags, "qualities": qualities})
    files["/v1/catalog"] = json.dumps({"textures": textures}, indent=1).encode()
    return files


class State:
    def __init__(self, files):
        self.files = files
        self.lock = threading.Lock()
        self.rules = {}   # path -> rule from /_control
        self.hits = {}    # path -> request count

    def take(self, path):
        """Counts the request and returns the rule that applies to it, if any."""
        with self.lock:
            self.hits[path] = self.hits.get(path, 0) + 1
            rule = self.rules.get(path)
            if rule is not None and "times" in rule:
                rule["times"] -= 1
                if rule["times"] <= 0:
                    del self.rules[path]
            return rule


class Handler(http.server.BaseHTTPRequestHandler):
    server_version = "zorvel-fixture"
    state = None

    def log_message(self, *args):
        pass

    def handle(self):
        try:
            super().handle()
        except (ConnectionError, ssl.SSLError, TimeoutError):
            pass  # clients that give up early are part of the tests

    def do_GET(self):
        if self.path == "/_stats":
            with self.state.lock:
                return self.send(200, json.dumps(self.state.hits).encode(), "application/json")
        rule = self.state.take(self.path) or {}
        if rule.get("stall"):
            time.sleep(float(rule["stall"]))
        if "status" in rule or "body" in rule or "bodySize" in rule:
            body = rule.get("body", "").encode() if "bodySize" not in rule else b"x" * int(rule["bodySize"])
            return self.send(int(rule.get("status", 200)), body, rule.get("contentType", "application/json"), rule)
        data = self.state.files.get(self.path)
        if data is None:
            return self.send(404, b'{"error":"not_found"}', "application/json", rule)
        ctype = "application/json" if self.path == "/v1/catalog" else "image/jpeg"
        self.send(200, data, ctype, rule)

    def do_POST(self):
        if self.path != "/_control":
            return self.send(404, b'{"error":"not_found"}', "application/json")
        length = int(self.headers.get("Content-Length", "0"))
        try:
            command = json.loads(self.rfile.read(length) or b"{}")
        except ValueError:
            return self.send(400, b'{"error":"bad_json"}', "application/json")
        with self.state.lock:
            if command.get("reset"):
                self.state.rules.clear()
                self.state.hits.clear()
            if "path" in command:
                self.state.rules[command["path"]] = command
        self.send(200, b"{}", "application/json")

    def send(self, status, body, ctype, rule=None):
        rule = rule or {}
        self.send_response(status)
        self.send_header("Content-Type", ctype)
        length = rule.get("contentLength", len(body))
        if length != "omit":
            self.send_header("Content-Length", str(length))
        if "location" in rule:
            self.send_header("Location", rule["location"])
        self.end_headers()
        if "trickleSeconds" in rule:
            for i in range(len(body)):
                self.wfile.write(body[i:i + 1])
                time.sleep(float(rule["trickleSeconds"]))
            return
        split = int(rule.get("stallAfterBytes", -1))
        if split >= 0:
            self.wfile.write(body[:split])
            self.wfile.flush()
            time.sleep(float(rule.get("stallSeconds", 30)))
            body = body[split:]
        self.wfile.write(body)


def self_signed_context(folder):
    cert, key = os.path.join(folder, "cert.pem"), os.path.join(folder, "key.pem")
    subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key,
                    "-out", cert, "-days", "1", "-subj", "/CN=127.0.0.1",
                    "-addext", "subjectAltName=IP:127.0.0.1"],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
    return context


def exit_on_eof():
    sys.stdin.buffer.read()
    os._exit(0)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--sample", action="store_true")
    parser.add_argument("--tls", action="store_true")
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--exit-on-eof", action="store_true")
    parser.add_argument("--thumbs")
    args = parser.parse_args()

    files = build_catalog(args.sample)
    if args.thumbs:
        with open(args.thumbs, "rb") as f:
            thumb = f.read()
        files.update({path: thumb for path in files if path.startswith("/v1/thumbs/")})
    Handler.state = State(files)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", args.port), Handler)
    server.daemon_threads = True
    if args.tls:
        folder = tempfile.mkdtemp(prefix="zvtls.")
        try:
            server.socket = self_signed_context(folder).wrap_socket(server.socket, server_side=True)
        finally:
            shutil.rmtree(folder, ignore_errors=True)
    if args.exit_on_eof:
        threading.Thread(target=exit_on_eof, daemon=True).start()
    port = server.server_address[1]
    print(f"PORT {port}", flush=True)
    if not args.exit_on_eof:
        base = f"{'https' if args.tls else 'http'}://127.0.0.1:{port}"
        print(f"serving {base}; try the explorer with ZORVEL_API_BASE={base}", file=sys.stderr, flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
