#!/usr/bin/env python3
"""A small HTTPS (or plain HTTP) server on loopback for tests, with routes set per test.

Usage:
  https_test_server.py --routes ROUTES.json --log LOG.jsonl [--cert PEM --key PEM | --plain]
                       [--port N]

It listens on 127.0.0.1 (port N, or a free one), prints "PORT <n>" on standard output once it
accepts connections, and runs until it gets SIGTERM or its standard input is closed (so it ends
with the test that started it). Only HTTP/1.1 is offered (ALPN "http/1.1").

ROUTES.json is read again for every request, so a test may rewrite it (atomically) between
requests. It holds {"routes": [ROUTE, ...]}; the first route whose "path" equals the request path
(without the query) and whose "method", if given, equals the request method answers. No match
answers 404 with the body "not found". A ROUTE may have:

  "path"            "/stats.json" (required)
  "method"          "GET"
  "status"          200 (302 when "redirect" is given)
  "headers"         [["Content-Type", "application/json"], ...]  sent in order, duplicates kept
                    (an object {"Name": "value"} also works, without duplicates)
  "redirect"        "/elsewhere" or an absolute URL: sent as Location
  "body"            text (UTF-8)
  "bodyBase64"      bytes in Base64
  "bodyFile"        path of a file whose bytes are the body
  "bodyRepeat"      {"text": "abc", "count": 1000}: the text repeated
  "hang"            true: read the request, then never answer (the connection stays open)
  "drop"            true: read the request, then close the connection without an answer
  "stallMs"         10000: read the request, then wait that long before answering
  "holdUntil"       "/path/of/a/file": read the request, then answer only once that file exists
  "hangAfterHead"   true: send the status line and headers, then never the body
  "drip"            {"pieces": 4, "delayMs": 50}: the body in that many pieces with pauses;
                    with "holdLastUntil": "/path/of/a/file" the last piece waits for that file
  "endless"         {"text": "[", "delayMs": 0}: after the head, the text as one chunk after
                    another (chunked, with that pause between them) until the client goes away
  "chunked"         true: Transfer-Encoding chunked (one chunk per piece)
  "noContentLength" true: no Content-Length; the body ends when the connection closes
  "turns"           [ROUTE, ...]: the route's requests are answered by these in turn, the first
                    again after the last; each turn's fields override the route's own

Unless the route's headers name Content-Length or Transfer-Encoding, or "chunked" or
"noContentLength" is set, the server sends a Content-Length for the body.

LOG.jsonl gets one JSON object per line, flushed at once:
  {"event": "connection"}                      for every accepted connection (after TLS)
  {"event": "request", "method": "GET", "target": "/a?b", "path": "/a",
   "headers": [[name, value], ...], "body": "<Base64>",
   "monotonic": <time.monotonic() on arrival>, "peer_port": <the client's port>}
                                               for every request, before the answer
"""

import argparse
import base64
import json
import os
import signal
import socket
import ssl
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import urlsplit

stop_event = threading.Event()
log_lock = threading.Lock()
turns_lock = threading.Lock()
turns_taken = {}  # (method, path) -> requests answered so far by a route with turns


def write_log(server, entry):
    with log_lock:
        with open(server.log_path, "a", encoding="utf-8") as log:
            log.write(json.dumps(entry) + "\n")
            log.flush()


def load_routes(path):
    try:
        with open(path, encoding="utf-8") as routes:
            return json.load(routes).get("routes", [])
    except (OSError, ValueError):
        return []


def route_body(route):
    if "bodyBase64" in route:
        return base64.b64decode(route["bodyBase64"])
    if "bodyFile" in route:
        with open(route["bodyFile"], "rb") as body:
            return body.read()
    if "bodyRepeat" in route:
        repeat = route["bodyRepeat"]
        return repeat["text"].encode("utf-8") * int(repeat["count"])
    return route.get("body", "").encode("utf-8")


def split_pieces(body, count):
    if count <= 1 or len(body) <= 1:
        return [body]
    size = max(1, -(-len(body) // count))
    return [body[i:i + size] for i in range(0, len(body), size)]


def take_turn(route, method):
    turns = route.get("turns")
    if not turns:
        return route
    with turns_lock:
        key = (method, route["path"])
        taken = turns_taken.get(key, 0)
        turns_taken[key] = taken + 1
    base = {name: value for name, value in route.items() if name != "turns"}
    return dict(base, **turns[taken % len(turns)])


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, format, *args):  # keep test output quiet
        pass

    def handle_any(self):
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length) if length > 0 else b""
        path = urlsplit(self.path).path
        write_log(self.server, {
            "event": "request",
            "method": self.command,
            "target": self.path,
            "path": path,
            "headers": [[name, value] for name, value in self.headers.items()],
            "body": base64.b64encode(body).decode("ascii"),
            "monotonic": time.monotonic(),
            "peer_port": self.client_address[1],
        })
        route = next((r for r in load_routes(self.server.routes_path)
                      if r.get("path") == path and r.get("method", self.command) == self.command), None)
        if route is None:
            route = {"status": 404, "body": "not found", "headers": [["Content-Type", "text/plain"]]}
        self.answer(take_turn(route, self.command))

    def answer(self, route):
        hold = route.get("holdUntil")
        while hold and not os.path.exists(hold) and not stop_event.is_set():
            time.sleep(0.05)
        if route.get("hang"):
            stop_event.wait()
            self.close_connection = True
            return
        if route.get("drop"):
            self.close_connection = True
            self.connection.shutdown(socket.SHUT_RDWR)
            return
        stop_event.wait(int(route.get("stallMs", 0)) / 1000.0)
        status = int(route.get("status", 302 if "redirect" in route else 200))
        given = route.get("headers", [])
        headers = list(given.items()) if isinstance(given, dict) else [tuple(h) for h in given]
        if "redirect" in route:
            headers.append(("Location", route["redirect"]))
        body = b"" if self.command == "HEAD" else route_body(route)
        named = {name.lower() for name, _ in headers}
        chunked = bool(route.get("chunked")) or "endless" in route
        no_length = bool(route.get("noContentLength"))
        if chunked:
            headers.append(("Transfer-Encoding", "chunked"))
        elif not no_length and "content-length" not in named and "transfer-encoding" not in named:
            headers.append(("Content-Length", str(len(route_body(route)))))
        if no_length:
            headers.append(("Connection", "close"))
            self.close_connection = True

        self.send_response(status)
        for name, value in headers:
            self.send_header(name, value)
        self.end_headers()
        self.wfile.flush()
        if route.get("hangAfterHead"):
            stop_event.wait()
            self.close_connection = True
            return

        endless = route.get("endless")
        if endless is not None:
            piece = endless.get("text", " ").encode("utf-8")
            delay = int(endless.get("delayMs", 0)) / 1000.0
            while not stop_event.is_set():
                self.wfile.write(b"%x\r\n%s\r\n" % (len(piece), piece))
                self.wfile.flush()
                if delay > 0:
                    time.sleep(delay)
            return

        drip = route.get("drip") or {}
        pieces = split_pieces(body, int(drip.get("pieces", 1)))
        delay = int(drip.get("delayMs", 0)) / 1000.0
        hold_last = drip.get("holdLastUntil")
        for index, piece in enumerate(pieces):
            if index > 0 and delay > 0:
                time.sleep(delay)
            while hold_last and index == len(pieces) - 1 and not os.path.exists(hold_last) \
                    and not stop_event.is_set():
                time.sleep(0.05)
            if chunked:
                if piece:
                    self.wfile.write(b"%x\r\n%s\r\n" % (len(piece), piece))
            else:
                self.wfile.write(piece)
            self.wfile.flush()
        if chunked:
            self.wfile.write(b"0\r\n\r\n")
            self.wfile.flush()

    do_GET = do_POST = do_PUT = do_DELETE = do_PATCH = do_HEAD = do_OPTIONS = handle_any


def end_tls(connection):
    """Ends a TLS connection as a TLS server does, with close_notify: without it a client cannot
    tell a body that runs to the end of the connection from a cut one (Schannel refuses it)."""
    try:
        connection.settimeout(1)
        connection.unwrap()
    except (ssl.SSLError, OSError, ValueError):
        pass  # the client went first
    finally:
        connection.close()


class Server(ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = True

    def __init__(self, address, tls_context, routes_path, log_path):
        self.tls_context = tls_context
        self.routes_path = routes_path
        self.log_path = log_path
        super().__init__(address, Handler)

    def finish_request(self, request, client_address):
        # The TLS handshake runs on the connection's own thread, so a client that never
        # completes it holds up no one else.
        if self.tls_context is not None:
            try:
                request = self.tls_context.wrap_socket(request, server_side=True)
            except (ssl.SSLError, OSError):
                return
        write_log(self, {"event": "connection"})
        try:
            super().finish_request(request, client_address)
        finally:
            if self.tls_context is not None:
                end_tls(request)

    def handle_error(self, request, client_address):
        pass  # clients that go away mid-answer are normal in tests


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--routes", required=True)
    parser.add_argument("--log", required=True)
    parser.add_argument("--cert")
    parser.add_argument("--key")
    parser.add_argument("--plain", action="store_true")
    parser.add_argument("--port", type=int, default=0)
    args = parser.parse_args()

    context = None
    if not args.plain:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(args.cert, args.key)
        context.set_alpn_protocols(["http/1.1"])

    open(args.log, "a").close()
    server = Server(("127.0.0.1", args.port), context, args.routes, args.log)

    def shut_down(*_):
        stop_event.set()
        threading.Thread(target=server.shutdown, daemon=True).start()

    signal.signal(signal.SIGTERM, shut_down)

    def watch_stdin():
        try:
            while sys.stdin.buffer.read(4096):
                pass
        except (OSError, ValueError):
            pass
        shut_down()

    threading.Thread(target=watch_stdin, daemon=True).start()
    print("PORT %d" % server.server_address[1], flush=True)
    server.serve_forever(poll_interval=0.05)  # a stop request is seen at once
    server.server_close()
    os._exit(0)  # do not wait for connections that hang


if __name__ == "__main__":
    main()
