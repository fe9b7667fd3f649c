#!/usr/bin/env python3
"""A loopback server of awkward answers for the browser build's web requests (fetch_check.cc).

Prints the port it listens on, then serves until killed."""
import http.server
import socketserver
import struct
import sys
import time
import zlib


def png(w, h):
    raw = b''.join(b'\x00' + b'\xff\x00\x00\xff' * w for _ in range(h))

    def chunk(t, d):
        return struct.pack('>I', len(d)) + t + d + struct.pack('>I', zlib.crc32(t + d) & 0xffffffff)

    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 8, 6, 0, 0, 0)) +
            chunk(b'IDAT', zlib.compress(raw)) + chunk(b'IEND', b''))


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = 'HTTP/1.1'

    def log_message(self, *args):
        pass

    def head(self, code, ctype='text/plain', length=None, extra=()):
        self.send_response(code)
        self.send_header('Content-Type', ctype)
        self.send_header('Access-Control-Allow-Origin', '*')
        for k, v in extra:
            self.send_header(k, v)
        if length is None:
            self.send_header('Transfer-Encoding', 'chunked')
        else:
            self.send_header('Content-Length', str(length))
        self.end_headers()

    def send(self, code, body, ctype='text/plain', extra=()):
        self.head(code, ctype, len(body), extra)
        self.wfile.write(body)

    def chunked(self, body, pause=0.0, piece=100):
        self.head(200)
        for i in range(0, len(body), piece):
            part = body[i:i + piece]
            self.wfile.write(b'%x\r\n' % len(part) + part + b'\r\n')
            self.wfile.flush()
            time.sleep(pause)
        self.wfile.write(b'0\r\n\r\n')

    def do_GET(self):
        p = self.path
        try:
            if p == '/ok': return self.send(200, b'{"country":"TR"}')
            if p == '/404': return self.send(404, b'not here')
            if p == '/big': return self.send(200, b'x' * 5000)
            if p == '/bigchunked': return self.chunked(b'y' * 5000)
            if p == '/redirect': return self.send(302, b'', extra=[('Location', '/ok')])
            if p == '/redirfile': return self.send(302, b'', extra=[('Location', 'file:///etc/passwd')])
            if p == '/pic.png': return self.send(200, png(32, 16), 'image/png')
            if p == '/hugepic.png': return self.send(200, png(100, 10), 'image/png')
            if p == '/notpic': return self.send(200, b'hello', 'image/png')
            if p == '/stall':
                time.sleep(8)
                return self.send(200, b'late')
            if p == '/slowbody':  # a piece, then nothing
                self.head(200, length=100)
                self.wfile.write(b'a' * 10)
                self.wfile.flush()
                time.sleep(8)
                return
            if p == '/trickle':  # never stalls, never ends in time
                return self.chunked(b'z' * 20, pause=0.5, piece=1)
            return self.send(404, b'no such answer')
        except (BrokenPipeError, ConnectionResetError):
            pass


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True

    def handle_error(self, request, client_address):
        pass  # a client that hangs up (a request dropped on purpose) is no error here


server = Server(('127.0.0.1', 0), Handler)
print(server.server_address[1], flush=True)
server.serve_forever()
