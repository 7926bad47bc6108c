#!/usr/bin/env python3
"""Serves a folder like `python3 -m http.server PORT --bind HOST --directory DIR`, plus paths that
behave like awkward download servers:
  /slow/NAME      NAME with its length, sent in ten pieces over about 1.5 seconds
  /cut/NAME       announces NAME's whole length, sends half of it and closes the connection
  /nolength/NAME  NAME without a Content-Length; the closed connection ends it
Anything missing answers 404."""
import functools
import os
import sys
import time
from http.server import SimpleHTTPRequestHandler, ThreadingHTTPServer

MODES = ("slow", "cut", "nolength")


class Handler(SimpleHTTPRequestHandler):
    protocol_version = "HTTP/1.0"

    def do_GET(self):
        self.answer(True)

    def do_HEAD(self):
        self.answer(False)

    def answer(self, with_body):
        parts = self.path.split("/", 2)
        if len(parts) < 3 or parts[1] not in MODES:
            return super().do_GET() if with_body else super().do_HEAD()
        mode = parts[1]
        try:
            with open(os.path.join(self.directory, parts[2]), "rb") as f:
                data = f.read()
        except OSError:
            return self.send_error(404)
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        if mode != "nolength":
            self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        if not with_body:
            return
        if mode == "cut":
            data = data[: len(data) // 2]
        pieces = 10 if mode == "slow" else 1
        step = (len(data) + pieces - 1) // pieces or 1
        for start in range(0, len(data), step):
            self.wfile.write(data[start:start + step])
            self.wfile.flush()
            if mode == "slow":
                time.sleep(0.15)

    def log_message(self, *args):
        pass


def main():
    args = sys.argv[1:]
    port = int(args[0])
    host = args[args.index("--bind") + 1]
    root = args[args.index("--directory") + 1]
    server = ThreadingHTTPServer((host, port), functools.partial(Handler, directory=root))
    print("Serving HTTP on %s port %d" % (host, server.server_address[1]), flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
