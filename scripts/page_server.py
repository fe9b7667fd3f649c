#!/usr/bin/env python3
"""Serves the page's folder as a host should: each file's precompressed copy (FILE.br, FILE.gz,
written by scripts/web) to a client that takes it, with Content-Encoding and Vary, and the types
a browser needs (application/wasm streams the compile; the manifest's own type).

  scripts/page_server.py FOLDER [PORT]     (scripts/web --serve runs it)

Only files inside the folder are served; a path that leaves it, or names a folder, is not found.
sw.js and index.html are revalidated on every load (no-cache), so a new build is noticed at once.
"""

import http.server
import os
import sys
from pathlib import Path

TYPES = {
    '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8',
    '.wasm': 'application/wasm', '.data': 'application/octet-stream',
    '.webmanifest': 'application/manifest+json', '.json': 'application/json',
    '.png': 'image/png', '.conf': 'text/plain; charset=utf-8', '.txt': 'text/plain; charset=utf-8',
}
# Preferred first.
ENCODINGS = [('br', '.br'), ('gzip', '.gz')]
ALWAYS_REVALIDATE = {'index.html', 'sw.js'}


def accepted(header):
  """The codings a client takes, from its Accept-Encoding (a q of 0 refuses one)."""
  out = set()
  for part in (header or '').split(','):
    name, _, params = part.strip().partition(';')
    q = 1.0
    for p in params.split(';'):
      k, _, v = p.strip().partition('=')
      if k == 'q':
        try:
          q = float(v)
        except ValueError:
          q = 0.0
    if name and q > 0:
      out.add(name.strip().lower())
  return out


def make_handler(folder, log=False):
  root = Path(folder).resolve()

  class Handler(http.server.SimpleHTTPRequestHandler):
    def __init__(self, *a, **k):
      super().__init__(*a, directory=str(root), **k)

    def log_message(self, *a):
      if log:
        super().log_message(*a)

    def send_head(self):
      path = self.path.split('?', 1)[0].split('#', 1)[0]
      rel = http.server.urllib.parse.unquote(path).lstrip('/') or 'index.html'
      target = (root / rel).resolve()
      if root not in target.parents or not target.is_file():
        self.send_error(404, 'not found')
        return None
      name = target.name
      ctype = TYPES.get(target.suffix, 'application/octet-stream')
      takes = accepted(self.headers.get('Accept-Encoding'))
      body, coding = target, None
      for enc, ext in ENCODINGS:
        alt = target.with_name(name + ext)
        # A copy older than its file is stale (the file was rebuilt since): not sent.
        if enc in takes and alt.is_file() and alt.stat().st_mtime_ns >= target.stat().st_mtime_ns:
          body, coding = alt, enc
          break
      st = body.stat()
      etag = f'"{int(st.st_mtime_ns):x}-{st.st_size:x}-{coding or "identity"}"'
      if self.headers.get('If-None-Match') == etag:
        self.send_response(304)
        self.send_header('ETag', etag)
        self.send_header('Vary', 'Accept-Encoding')
        self.end_headers()
        return None
      f = open(body, 'rb')
      self.send_response(200)
      self.send_header('Content-Type', ctype)
      self.send_header('Content-Length', str(st.st_size))
      self.send_header('Vary', 'Accept-Encoding')
      self.send_header('ETag', etag)
      self.send_header('Last-Modified', self.date_time_string(int(st.st_mtime)))
      if coding:
        self.send_header('Content-Encoding', coding)
      self.send_header('Cache-Control', 'no-cache' if name in ALWAYS_REVALIDATE else 'max-age=0, must-revalidate')
      self.end_headers()
      return f

  return Handler


def serve(folder, port, host='127.0.0.1'):
  httpd = http.server.ThreadingHTTPServer((host, port), make_handler(folder, log=True))
  print(f'web: serving {folder} at http://{host}:{httpd.server_address[1]}/ (Ctrl-C stops)', flush=True)
  try:
    httpd.serve_forever()
  except KeyboardInterrupt:
    pass


if __name__ == '__main__':
  if len(sys.argv) not in (2, 3):
    print(__doc__.split('\n\n')[1], file=sys.stderr)
    sys.exit(2)
  serve(sys.argv[1], int(sys.argv[2]) if len(sys.argv) == 3 else 8080)
