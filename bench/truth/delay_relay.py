#!/usr/bin/env python3
"""A TCP relay on loopback that delays each direction by the same time, as a network would: this
kernel has no netem. A connection's set-up costs one round trip too: what the client sends before
its handshake would have finished leaves only then. Port `--port` relays straight to the target;
port `--proxy-port` first takes an HTTP CONNECT line (answered at once: the proxy stands for the
player's own machine) and then relays the tunnel the same way, for programs that cannot map a host
name to an address.

    delay_relay.py --target PORT --delay-ms 30 --log LOG.jsonl

Prints "PORT <relay> <proxy>" once it listens; ends when its standard input closes. LOG.jsonl gets
{"event": "accept", "monotonic", "upstream_port"} for every connection (upstream_port is the
relay's own port towards the target, as the target sees it) and {"event": "delivered",
"upstream_port", "monotonic", "bytes"} for every piece handed to the client.
"""

import argparse
import asyncio
import json
import os
import sys
import time


class Relay:
    def __init__(self, target, delay, log_path):
        self.target = target
        self.delay = delay
        self.log = open(log_path, "a", encoding="utf-8")

    def write(self, entry):
        self.log.write(json.dumps(entry) + "\n")
        self.log.flush()

    async def pump(self, reader, writer, not_before, upstream_port=None):
        """Copies one direction, each piece handed on `delay` after it came (and no earlier than
        `not_before` plus the delay), in order."""
        loop = asyncio.get_running_loop()
        pieces = asyncio.Queue()

        async def hand_on():
            while (item := await pieces.get()) is not None:
                due, data = item
                await asyncio.sleep(max(0.0, due - loop.time()))
                writer.write(data)
                await writer.drain()
                if upstream_port is not None:
                    self.write({"event": "delivered", "upstream_port": upstream_port,
                                "monotonic": time.monotonic(), "bytes": len(data)})
            writer.close()

        sender = asyncio.create_task(hand_on())
        try:
            while data := await reader.read(65536):
                pieces.put_nowait((max(loop.time(), not_before) + self.delay, data))
        except ConnectionError:
            pass
        pieces.put_nowait(None)
        try:
            await sender
        except ConnectionError:
            pass

    async def relay(self, client_reader, client_writer, accepted):
        try:
            upstream_reader, upstream_writer = await asyncio.open_connection("127.0.0.1", self.target)
        except OSError:
            client_writer.close()
            return
        port = upstream_writer.get_extra_info("sockname")[1]
        self.write({"event": "accept", "monotonic": time.monotonic(), "upstream_port": port})
        # The SYN and its answer: the client's first bytes leave one round trip after it connected.
        handshake_done = accepted + 2 * self.delay
        await asyncio.gather(self.pump(client_reader, upstream_writer, handshake_done),
                             self.pump(upstream_reader, client_writer, 0.0, port))

    async def direct(self, reader, writer):
        await self.relay(reader, writer, asyncio.get_running_loop().time())

    async def proxy(self, reader, writer):
        request = (await reader.readline()).split()
        while (await reader.readline()).strip():
            pass  # the request's header fields
        if len(request) != 3 or request[0] != b"CONNECT":
            writer.write(b"HTTP/1.1 405 Method Not Allowed\r\nContent-Length: 0\r\n\r\n")
            writer.close()
            return
        writer.write(b"HTTP/1.1 200 Connection established\r\n\r\n")
        await writer.drain()
        await self.relay(reader, writer, asyncio.get_running_loop().time())


async def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--target", type=int, required=True)
    parser.add_argument("--delay-ms", type=float, default=30)
    parser.add_argument("--log", required=True)
    args = parser.parse_args()
    relay = Relay(args.target, args.delay_ms / 1000, args.log)
    direct = await asyncio.start_server(relay.direct, "127.0.0.1", 0)
    proxy = await asyncio.start_server(relay.proxy, "127.0.0.1", 0)
    print(f"PORT {direct.sockets[0].getsockname()[1]} {proxy.sockets[0].getsockname()[1]}", flush=True)
    loop = asyncio.get_running_loop()
    closed = loop.create_future()

    def input_ready():
        if not os.read(sys.stdin.fileno(), 4096) and not closed.done():
            closed.set_result(None)

    loop.add_reader(sys.stdin.fileno(), input_ready)
    await closed


if __name__ == "__main__":
    asyncio.run(main())
