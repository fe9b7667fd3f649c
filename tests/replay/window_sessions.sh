#!/usr/bin/env bash
# Window sessions with the demo services, tapped and dragged about at random under a virtual
# display, each played back headless: every replay must end in the state its session saved.
#
#   tests/replay/window_sessions.sh QUIVER [SESSIONS] [SECONDS] [COUNTRY...]
#
# Needs xvfb-run and xdotool; exits 77 (skipped) without them.
set -u
if [ "${1:-}" = --session ]; then  # inside the virtual display
  in_display=1
  shift
fi
quiver=$(realpath "$1")
args=("${@:2}")
if [ -z "${in_display:-}" ]; then
  sessions=${2:-3}
  seconds=${3:-40}
  countries=("${@:4}")
  [ ${#countries[@]} -gt 0 ] || countries=(DE US TR)
fi
command -v xvfb-run >/dev/null && command -v xdotool >/dev/null || { echo "skipped: no xvfb-run or xdotool"; exit 77; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0

# One session: runs inside the virtual display.
session() {
  local data=$1 seed=$2 country=$3 secs=$4
  "$quiver" --demo-services --demo-country "$country" --data-dir "$data" --size 1280x720 \
    --seed "$seed" 2>"$data.log" &
  local pid=$!
  local win=""
  for _ in $(seq 100); do
    win=$(xdotool search --pid "$pid" 2>/dev/null | head -1)
    [ -n "$win" ] && break
    sleep 0.1
  done
  [ -n "$win" ] || { echo "no window"; kill "$pid"; wait "$pid"; return 1; }
  RANDOM=$seed
  local end=$((SECONDS + secs))
  while [ $SECONDS -lt $end ] && kill -0 "$pid" 2>/dev/null; do
    local x=$((RANDOM % 1280)) y=$((RANDOM % 720))
    xdotool mousemove --window "$win" $x $y
    case $((RANDOM % 3)) in
      0) xdotool mousedown 1; sleep 0.0$((RANDOM % 9 + 1)); xdotool mouseup 1 ;;
      1) # a drag, as a shot is made
         xdotool mousedown 1
         for _ in 1 2 3 4 5 6; do
           x=$((x - RANDOM % 60)); y=$((y + RANDOM % 40 - 20))
           [ $x -lt 0 ] && x=0; [ $y -lt 0 ] && y=0; [ $y -gt 719 ] && y=719
           xdotool mousemove --window "$win" $x $y; sleep 0.03
         done
         xdotool mouseup 1 ;;
      2) sleep 0.3 ;;
    esac
    sleep 0.$((RANDOM % 5))
  done
  kill -TERM "$pid" 2>/dev/null
  wait "$pid"
}

[ -n "${in_display:-}" ] && { session "${args[@]}"; exit $?; }
for i in $(seq "$sessions"); do
  country=${countries[$(( (i - 1) % ${#countries[@]} ))]}
  data="$work/data-$i"
  mkdir -p "$data"
  xvfb-run -a -s "-screen 0 1280x720x24" bash "$0" --session "$quiver" "$data" $((1000 + i)) "$country" "$seconds"
  file=$(ls "$data"/replays/*.qvr 2>/dev/null | head -1)
  if [ -z "$file" ]; then
    echo "session $i ($country): no replay written"; cat "$data.log"; failed=1; continue
  fi
  "$quiver" replay --headless "$file" >/dev/null 2>"$work/replay-$i.err"
  status=$?
  echo "session $i ($country): replay exit $status, $(stat -c %s "$file") bytes: $(tail -1 "$work/replay-$i.err")"
  if [ $status -ne 0 ]; then
    failed=1
    [ -n "${KEEP:-}" ] && cp -r "$data" "$KEEP/data-$i"
  fi
done
exit $failed
