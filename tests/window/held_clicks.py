#!/usr/bin/env python3
"""Held clicks on the game's window, the way a player's mouse gives them.

Runs `quiver` in a window on a virtual X display (run it under `xvfb-run -a`), with a fresh data
folder whose wallet holds plenty of coins, opens the shop and clicks its four buy buttons COUNT
times (default 200) with xdotool: each click glides to its button in a few steps (sometimes
straight into the press, with no rest), holds for 30 to 300 ms (sometimes wobbling inside the
button while held) and lets go. Some clicks come just after the window got the focus, some
after the focus went elsewhere (the game is paused then, and the click brings it back). Then it asks the game to close (SIGTERM, which SDL turns into a
close) and reads the stored settings back: every click is a purchase, so each power-up's count
must have grown by the clicks on its button, and the coins must have gone down by their prices.

usage: xvfb-run -a -s "-screen 0 1280x720x24" tests/window/held_clicks.py QUIVER [COUNT] [SEED]
Exit status 0 when every click was taken, 1 when one was not, 2 when a tool is missing.
"""

import os
import random
import shutil
import signal
import sqlite3
import subprocess
import sys
import tempfile
import time
from pathlib import Path

W, H = 1280, 720
# The shop's buy buttons (stored key, price, centre in window pixels) and their half size less a
# margin, so a click near the edge still lies inside.
GOODS = [('NumberOfShield', 10, (265, 527)), ('NumberOfLife', 10, (515, 527)),
         ('NumberOfShootings', 15, (765, 527)), ('NumberOfThreeArrows', 10, (1015, 527))]
HALF = (70, 24)
SHOP_BUTTON = (815, 515)
COINS = 100000


def say(msg):
  print(f'held_clicks: {msg}', file=sys.stderr, flush=True)


def xdo(*args):
  subprocess.run(['xdotool', *map(str, args)], check=True)


def pixel(x, y):
  r = subprocess.run(['ffmpeg', '-loglevel', 'error', '-f', 'x11grab', '-video_size', '1x1',
                      '-i', f'{os.environ["DISPLAY"]}+{x},{y}', '-frames:v', '1',
                      '-f', 'rawvideo', '-pix_fmt', 'rgb24', '-'], capture_output=True)
  return tuple(r.stdout[:3]) if len(r.stdout) >= 3 else (255, 255, 255)


def shop_open():
  # The shop's orange ribbon, and between its first two cards the dark panel (where the menu
  # has green hills and the splash screen no orange).
  r, g, b = pixel(500, 125)
  if not (r > 200 and 120 < g < 200 and b < 90):
    return False
  r, g, b = pixel(390, 400)
  return r < 80 and g < 80 and b < 100


def settings(data):
  db = sqlite3.connect(f'file:{data / "settings.db"}?mode=ro', uri=True)
  try:
    return {k: v for k, v in db.execute('SELECT key, value FROM settings')}
  finally:
    db.close()


def glide(rng, frm, to):
  """Moves from one point to another in a few steps, as a hand does."""
  steps = rng.randint(2, 6)
  args = []
  for i in range(1, steps + 1):
    t = i / steps
    args += ['mousemove', round(frm[0] + (to[0] - frm[0]) * t), round(frm[1] + (to[1] - frm[1]) * t),
             'sleep', f'{rng.uniform(0.004, 0.02):.3f}']
  return args


def main():
  if len(sys.argv) < 2:
    say(__doc__.strip().splitlines()[-2])
    return 2
  quiver = sys.argv[1]
  count = int(sys.argv[2]) if len(sys.argv) > 2 else 200
  rng = random.Random(int(sys.argv[3]) if len(sys.argv) > 3 else 23)
  for tool in ('xdotool', 'ffmpeg'):
    if not shutil.which(tool):
      say(f'{tool} is missing')
      return 2
  if 'DISPLAY' not in os.environ:
    say('no DISPLAY: run under xvfb-run -a')
    return 2

  data = Path(tempfile.mkdtemp(prefix='quiver-held-clicks-'))
  env = dict(os.environ, SDL_AUDIODRIVER='dummy', SDL_VIDEODRIVER='x11')
  try:
    # Every count stored, so what the game starts from is what is read back.
    wallet = f'setting int Coin {COINS}\n' + ''.join(f'setting int {key} 0\n' for key, _, _ in GOODS)
    seed = subprocess.run([quiver, 'sim', '--data-dir', str(data), '-'], input=wallet,
                          env=env, capture_output=True, text=True)
    if seed.returncode != 0:
      say(f'could not fill the wallet: {seed.stderr.strip()}')
      return 1
    log = open(data / 'window.log', 'w')
    game = subprocess.Popen([quiver, '--data-dir', str(data), '--size', f'{W}x{H}', '--seed', '7'],
                            env=env, stdout=log, stderr=subprocess.STDOUT)
    try:
      # The splash, then the menu; the shop is opened however many tries it takes (that part
      # is not counted).
      deadline = time.monotonic() + 60
      while not shop_open():
        if time.monotonic() > deadline or game.poll() is not None:
          say('the shop never opened')
          return 1
        xdo('mousemove', *SHOP_BUTTON, 'click', 1, 'sleep', 1.0)
      time.sleep(0.5)
      before = settings(data)
      window = subprocess.run(['xdotool', 'search', '--pid', str(game.pid)], capture_output=True,
                              text=True).stdout.split()[0]

      clicks = [0] * len(GOODS)
      done = []
      t0 = time.monotonic()
      at = SHOP_BUTTON
      for n in range(count):
        i = rng.randrange(len(GOODS))
        cx, cy = GOODS[i][2]
        to = (cx + rng.randint(-HALF[0], HALF[0]), cy + rng.randint(-HALF[1], HALF[1]))
        args = []
        focus = rng.random()
        if focus < 0.1:
          # The focus goes elsewhere and the game pauses; the click must bring it back.
          xdo('windowfocus', '0', 'sleep', 0.1)
        elif focus < 0.25:
          # The window gets the focus just before the press, as with a click-to-focus manager.
          args += ['windowfocus', window]
        args = glide(rng, at, to) + args
        if rng.random() < 0.5:
          args += ['sleep', f'{rng.uniform(0.01, 0.12):.3f}']  # a rest before pressing
        hold = rng.uniform(0.03, 0.3)
        args += ['mousedown', 1]
        if rng.random() < 0.3:  # a wobble while held, inside the button
          wob = (to[0] + rng.randint(-12, 12), max(cy - HALF[1], min(cy + HALF[1], to[1] + rng.randint(-6, 6))))
          args += ['sleep', f'{hold / 2:.3f}', 'mousemove', *wob, 'sleep', f'{hold / 2:.3f}']
          at = wob
        else:
          args += ['sleep', f'{hold:.3f}']
          at = to
        args += ['mouseup', 1, 'sleep', f'{rng.uniform(0.03, 0.15):.3f}']
        started = time.monotonic()
        xdo(*args)
        clicks[i] += 1
        done.append(f'{n}: {GOODS[i][0]} at {to}, held {hold * 1000:.0f} ms, sent at {started - t0:.3f} s')
      time.sleep(1.0)  # the last purchase is stored at the end of its frame
    finally:
      game.send_signal(signal.SIGTERM)
      try:
        game.wait(timeout=30)
      except subprocess.TimeoutExpired:
        game.kill()
        game.wait()
      log.close()

    after = settings(data)
    spent = 0
    ok = True
    done = locals().get('done', [])
    for (key, price, _), n in zip(GOODS, clicks):
      got = int(after.get(key, 0)) - int(before.get(key, 0))
      spent += n * price
      say(f'{key}: {n} clicks, {got} bought')
      ok = ok and got == n
    coins = int(before.get('Coin', 0)) - int(after.get('Coin', 0))
    say(f'coins spent: {coins} of {spent} expected')
    ok = ok and coins == spent
    if not ok:
      say('some held clicks were not taken; the clicks:\n' + '\n'.join(done))
      say('the window log:\n' + (data / 'window.log').read_text())
      return 1
    say(f'all {count} clicks taken')
    return 0
  finally:
    shutil.rmtree(data, ignore_errors=True)


if __name__ == '__main__':
  sys.exit(main())
