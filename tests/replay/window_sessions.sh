#!/usr/bin/env bash
# Window sessions with the demo services, tapped and dragged about at random under a virtual
# display, each played back headless: every replay must end in the state its session saved.
#
#   tests/replay/window_sessions.sh QUIVER [SESSIONS] [SECONDS] [COUNTRY...]
#
# Needs xvfb-run and xdotool; exits 77 (skipped) without them.
set -u
unset SDL_VIDEODRIVER  # the sessions draw in the virtual display, whatever the test run sets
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

# One session: runs inside the virtual display. COUNTRY "private" runs against the deployment
# file in $data.conf instead of the demo services.
session() {
  local data=$1 seed=$2 country=$3 secs=$4
  local services=(--demo-services --demo-country "$country")
  [ "$country" = private ] && services=(--config "$data.conf")
  "$quiver" "${services[@]}" --data-dir "$data" --size 1280x720 --seed "$seed" 2>"$data.log" &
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
    case $((RANDOM % 8)) in
      3) xdotool key --window "$win" Escape ;;
      4) [ $((RANDOM % 4)) = 0 ] && xdotool key --window "$win" F10 ;;
      5) # to the background and back
         xdotool windowunmap "$win"; sleep 0.$((RANDOM % 9 + 1)); xdotool windowmap "$win" ;;
      6|7) xdotool mousedown 1; sleep 0.0$((RANDOM % 9 + 1)); xdotool mouseup 1 ;;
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
# A session with secrets in its deployment file and a city in the country lookup's answer
# (served from a folder): its replay holds none of them, and still replays to its state.
if command -v python3 >/dev/null; then
  mkdir -p "$work/www" "$work/data-p"
  echo '{"status":"success","country":"Germany","countryCode":"DE","city":"Quedlinburg","isp":"Harzkabel Netz","zip":"06484"}' \
    >"$work/www/geo"
  port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
  python3 -m http.server "$port" --bind 127.0.0.1 --directory "$work/www" >/dev/null 2>&1 &
  www=$!
  cat >"$work/data-p.conf" <<CONF
geolocation.url = http://127.0.0.1:$port/geo?token=TOKEN0SECRET1
privacy_policy.url = https://example.org/privacy?key=POLICYKEY42
ads.banner = 4242424242424242/1717171717
ads.interstitial = 4242424242424242/2727272727
ads.test_device = HIDDENDEVICE0042
CONF
  sleep 0.5
  xvfb-run -a -s "-screen 0 1280x720x24" bash "$0" --session "$quiver" "$work/data-p" 7 private "$seconds"
  kill "$www"
  file=$(ls "$work"/data-p/replays/*.qvr 2>/dev/null | head -1)
  if [ -z "$file" ]; then
    echo "private session: no replay written"; failed=1
  else
    grep -q '"City"' <("$quiver" replay --headless "$file" 2>/dev/null) || { echo "private session: no city stored"; failed=1; }
    for secret in TOKEN0SECRET1 POLICYKEY42 4242424242424242 1717171717 2727272727 HIDDENDEVICE0042 Quedlinburg \
                  Harzkabel 06484; do
      if grep -q -a -- "$secret" "$file"; then echo "private session: the replay holds $secret"; failed=1; fi
    done
    "$quiver" replay --headless "$file" >/dev/null 2>"$work/replay-p.err"
    status=$?
    echo "private session: replay exit $status, $(stat -c %s "$file") bytes: $(tail -1 "$work/replay-p.err")"
    [ $status -eq 0 ] || failed=1
  fi
fi
exit $failed
