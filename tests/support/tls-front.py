#!/usr/bin/env python3
"""TLS in front of the tests' plain local servers, run outside the process under test.

Under Wine a test cannot serve TLS itself (Wine's Schannel fails the server side of the handshake), so
tools/windows/wine-run starts this first and tells the test its control port (KESTROVA_TEST_TLS_FRONT).
Protocol, one line each way on a control connection to 127.0.0.1:<control port>:
    test -> front: "<plain port>\n"      front -> test: "<https port>\n"
From then on 127.0.0.1:<https port> terminates TLS with the given certificate and passes the bytes to
127.0.0.1:<plain port>; it stops listening when the control connection closes. Either side's end ends
both, as the in-process proxy does.

    tls-front.py CERTIFICATE KEY     prints the control port on its first line, then serves until killed
"""
import asyncio
import ssl
import sys


async def pump(reader, writer):
    try:
        while data := await reader.read(65536):
            writer.write(data)
            await writer.drain()
    except (ConnectionError, ssl.SSLError, OSError):
        pass


async def bridge(target, secure_reader, secure_writer):
    try:
        plain_reader, plain_writer = await asyncio.open_connection("127.0.0.1", target)
    except OSError:
        secure_writer.close()
        return
    pumps = [asyncio.ensure_future(pump(secure_reader, plain_writer)),
             asyncio.ensure_future(pump(plain_reader, secure_writer))]
    await asyncio.wait(pumps, return_when=asyncio.FIRST_COMPLETED)
    for task in pumps:
        task.cancel()
    for writer in (plain_writer, secure_writer):
        try:
            writer.close()
        except (ConnectionError, ssl.SSLError, OSError):
            pass


async def control(context, reader, writer):
    line = await reader.readline()
    try:
        target = int(line)
    except ValueError:
        writer.close()
        return
    server = await asyncio.start_server(lambda r, w: bridge(target, r, w), "127.0.0.1", 0, ssl=context)
    writer.write(b"%d\n" % server.sockets[0].getsockname()[1])
    await writer.drain()
    try:
        await reader.read()  # until the test lets go
    except OSError:
        pass
    server.close()
    writer.close()


async def main(certificate, key):
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(certificate, key)
    # Handshakes the tests make fail on purpose (an untrusted certificate) are not this program's errors.
    asyncio.get_running_loop().set_exception_handler(lambda loop, details: None)
    server = await asyncio.start_server(lambda r, w: control(context, r, w), "127.0.0.1", 0)
    print(server.sockets[0].getsockname()[1], flush=True)
    await server.serve_forever()


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit("usage: tls-front.py CERTIFICATE KEY")
    asyncio.run(main(sys.argv[1], sys.argv[2]))
