"""A plain HTTP proxy on loopback that only tunnels (CONNECT), for tests that a program follows the
proxy settings it is given. Host names can be sent elsewhere, so that a reserved name reaches a
local server through it.

    with ConnectProxy({"launcher.tarvel.invalid:443": ("127.0.0.1", feed.port)}) as proxy:
        ... proxy.port ...
        proxy.tunnels  # the CONNECT targets asked for, in order
"""

import select
import socket
import socketserver
import threading


class ConnectProxy:
    def __init__(self, destinations=None):
        self.destinations = destinations or {}
        self.tunnels = []
        self.server = None
        self.port = None

    def __enter__(self):
        proxy = self

        class Handler(socketserver.StreamRequestHandler):
            def handle(self):
                request = self.rfile.readline().decode("latin-1").split()
                while self.rfile.readline() not in (b"\r\n", b"\n", b""):
                    pass  # the request's header fields
                if len(request) != 3 or request[0] != "CONNECT":
                    self.wfile.write(b"HTTP/1.1 405 Method Not Allowed\r\nContent-Length: 0\r\n\r\n")
                    return
                target = request[1]
                proxy.tunnels.append(target)
                host, _, port = target.rpartition(":")
                try:
                    upstream = socket.create_connection(proxy.destinations.get(target, (host, int(port))), 10)
                except OSError:
                    self.wfile.write(b"HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\n\r\n")
                    return
                self.wfile.write(b"HTTP/1.1 200 Connection Established\r\n\r\n")
                self.wfile.flush()
                relay(self.connection, upstream)

        self.server = socketserver.ThreadingTCPServer(("127.0.0.1", 0), Handler)
        self.server.daemon_threads = True
        self.port = self.server.server_address[1]
        threading.Thread(target=self.server.serve_forever, daemon=True).start()
        return self

    def __exit__(self, *exc):
        self.server.shutdown()
        self.server.server_close()


def relay(client, upstream):
    """Copies bytes both ways until either side closes."""
    with upstream:
        sockets = [client, upstream]
        while True:
            readable, _, _ = select.select(sockets, [], [], 60)
            if not readable:
                return
            for source in readable:
                data = source.recv(65536)
                if not data:
                    return
                (upstream if source is client else client).sendall(data)
