#!/usr/bin/env python3
"""A TCP proxy on 127.0.0.1 that delays every chunk by a fixed time in each direction, to measure
a run against a database server across a network on a machine whose kernel has no netem.

    bench/proxy-demora.py PUERTO_LOCAL HOST:PUERTO MS [SEGUNDOS]

Listens on 127.0.0.1:PUERTO_LOCAL and forwards to HOST:PUERTO (a loopback address only), holding
each chunk MS milliseconds before it goes on, order kept. It ends by itself after SEGUNDOS
(default 3600)."""
import asyncio
import sys
import time


async def pipe(reader, writer, delay):
    queue = asyncio.Queue()

    async def sender():
        while True:
            due, data = await queue.get()
            if data is None:
                break
            wait = due - time.monotonic()
            if wait > 0:
                await asyncio.sleep(wait)
            writer.write(data)
            await writer.drain()
        writer.close()

    task = asyncio.create_task(sender())
    try:
        while True:
            data = await reader.read(65536)
            if not data:
                break
            queue.put_nowait((time.monotonic() + delay, data))
    finally:
        queue.put_nowait((0, None))
        await task


async def main():
    port = int(sys.argv[1])
    host, target = sys.argv[2].rsplit(":", 1)
    if not (host.startswith("127.") or host in ("localhost", "::1")):
        sys.exit("proxy-demora: solo direcciones de este equipo (127.0.0.0/8)")
    delay = float(sys.argv[3]) / 1000.0
    limit = float(sys.argv[4]) if len(sys.argv) > 4 else 3600.0

    async def handle(cr, cw):
        sr, sw = await asyncio.open_connection(host, int(target))
        await asyncio.gather(pipe(cr, sw, delay), pipe(sr, cw, delay), return_exceptions=True)

    server = await asyncio.start_server(handle, "127.0.0.1", port)
    async with server:
        await asyncio.sleep(limit)


asyncio.run(main())
