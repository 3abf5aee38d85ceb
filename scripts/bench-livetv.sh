#!/usr/bin/env bash
# Live-TV figures: the playlist parser against popular npm M3U parsers on the same file, its
# memory and linearity (10k, 100k, 1M channels); the stream server against nginx (one worker,
# same file) with wrk, 64 and 1,000 keep-alive connections for 10 s, the file's reply and the
# redirect reply (against nginx's "return 302"); and, while a writer replaces the served file 100
# times a second, a check that every reply is one whole URL (and names it in Location when a
# redirect). Installs node's parsers
# (npm), wrk and nginx when missing; a comparison whose tools cannot be had is skipped.
# Usage: scripts/bench-livetv.sh [work folder] [server]   (build first: scripts/build.sh)
#   "server" runs the stream server's part alone.
set -uo pipefail
cd "$(dirname "$0")/.."
root=$PWD
work=${1:-$(mktemp -d)}
mkdir -p "$work"
bench=$root/build/bench
[ -x "$bench/bench_m3u" ] && [ -x "$bench/bench_stream_server" ] && [ -x "$bench/bench_livetv_list" ] || { echo "build first: scripts/build.sh" >&2; exit 1; }

install_tool() { # <command> <debian package>
  command -v "$1" >/dev/null && return 0
  [ -x "$(command -v "$1")" ] || [ -x "/usr/sbin/$1" ] && return 0
  local sudo_cmd=""; [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  local apt="DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get -o DPkg::Lock::Timeout=900"
  # With the package lists refreshed when the first try finds nothing.
  eval "$apt install -y -qq $2" >/dev/null 2>&1 || { eval "$apt update -qq" >/dev/null 2>&1; eval "$apt install -y -qq $2" >/dev/null 2>&1; }
}
free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }

if [ "${2:-all}" != server ]; then
echo "== parser: 10k, 100k, 1M channels"
for n in 10000 100000 1000000; do
  [ -f "$work/ch$n.m3u" ] || "$bench/bench_m3u" generate $n "$work/ch$n.m3u"
  echo "channels=$n $("$bench/bench_m3u" parse "$work/ch$n.m3u" 10)"
done

echo "== the live-TV screen with 100k channels"
"$bench/bench_livetv_list" "$work/ch100000.m3u" 2>/dev/null | grep -E '^(alone|channels=)'

echo "== parser against npm parsers, 100k channels, same run"
if command -v node >/dev/null && command -v npm >/dev/null; then
  mkdir -p "$work/npm"
  (cd "$work/npm" && [ -d node_modules/m3u8-parser ] || { npm init -y >/dev/null 2>&1;
     npm install --no-audit --no-fund iptv-playlist-parser @iptv/playlist m3u-parser-generator m3u8-parser >/dev/null 2>&1; }) \
    || echo "npm install failed: some parsers will be skipped"
  # Alternate the two so that a busy machine slows both alike.
  for round in 1 2 3; do
    echo "round $round: mirvo $("$bench/bench_m3u" parse "$work/ch100000.m3u" 10 nodecode | grep -o 'parse_ms=[0-9.]*') (decoding every text and dictionary too: $("$bench/bench_m3u" parse "$work/ch100000.m3u" 3 | grep -o 'parse_and_decode_ms=[0-9.]*'))"
    (cd "$work/npm" && node "$root/bench/m3u-npm.mjs" "$work/ch100000.m3u" 3) | sed "s/^/round $round: /"
  done
else
  echo "skipped: node/npm not installed"
fi

fi

echo "== stream server against nginx (one worker), same file, wrk keep-alive, 10 s runs, 64 and 1,000 connections"
install_tool wrk wrk; install_tool nginx nginx-light || install_tool nginx nginx
NGINX=$(command -v nginx || echo /usr/sbin/nginx)
ulimit -n 65536 2>/dev/null || ulimit -n 8192 2>/dev/null
printf 'http://tv.example/live/channel-two/index.m3u8' > "$work/channel"
# "<requests per second> <non-2xx/3xx> <socket errors>" of one wrk run
measure() { # <connections> <url> [wrk options...]
  local c=$1 url=$2; shift 2
  local threads=2; [ "$c" -gt 256 ] && threads=4
  wrk -t$threads -c"$c" -d10s "$@" "$url" > "$work/wrk.out" 2>&1
  local rps bad errors
  rps=$(grep -o 'Requests/sec: *[0-9.]*' "$work/wrk.out" | grep -o '[0-9.]*$')
  bad=$(grep -o 'Non-2xx or 3xx responses: *[0-9]*' "$work/wrk.out" | grep -o '[0-9]*$')
  errors=$(grep -o 'Socket errors:.*' "$work/wrk.out" | grep -o '[0-9]\+' | python3 -c 'import sys; print(sum(int(x) for x in sys.stdin.read().split()))')
  echo "${rps:-0} ${bad:-0} ${errors:-0}"
}
ratio() { python3 -c "import sys; a,b=float(sys.argv[1]),float(sys.argv[2]); print(f'{a/b*100:.0f} %' if b else 'n/a')" "$1" "$2"; }
if command -v wrk >/dev/null; then
  port=$(free_port); rport=$(free_port)
  "$bench/bench_stream_server" "$port" "$work/channel" > "$work/server.log" 2>&1 &
  server=$!
  "$bench/bench_stream_server" "$rport" "$work/channel" --redirect > "$work/server-redirect.log" 2>&1 &
  rserver=$!
  nginx_pid=
  if [ -x "$NGINX" ]; then
    mkdir -p "$work/www" "$work/nginx-tmp"; cp "$work/channel" "$work/www/mirvo.m3u8"
    nport=$(free_port)
    cat > "$work/nginx.conf" <<CONF
worker_processes 1;
worker_rlimit_nofile 65536;
daemon off;
pid $work/nginx.pid;
error_log $work/nginx-error.log;
events { worker_connections 4096; }
http {
  access_log off;
  types { application/vnd.apple.mpegurl m3u8; }
  client_body_temp_path $work/nginx-tmp; proxy_temp_path $work/nginx-tmp; fastcgi_temp_path $work/nginx-tmp;
  uwsgi_temp_path $work/nginx-tmp; scgi_temp_path $work/nginx-tmp;
  server {
    listen 127.0.0.1:$nport backlog=1024; root $work/www; keepalive_requests 100000000;
    location = /redirect.m3u8 { return 302 http://tv.example/live/channel-two/index.m3u8; }
  }
}
CONF
    "$NGINX" -c "$work/nginx.conf" -p "$work" > "$work/nginx.log" 2>&1 &
    nginx_pid=$!
  else
    echo "nginx not available: mirvo's figures alone"
  fi
  sleep 1
  for kind in file redirect; do
    for c in 64 1000; do
      mine=0; theirs=0
      # Alternate the two so that a busy machine slows both alike.
      for round in 1 2; do
        if [ $kind = file ]; then
          m=$(measure $c "http://127.0.0.1:$port/mirvo.m3u8")
          [ -n "$nginx_pid" ] && n=$(measure $c "http://127.0.0.1:$nport/mirvo.m3u8")
        else
          m=$(measure $c "http://127.0.0.1:$rport/mirvo.m3u8")
          [ -n "$nginx_pid" ] && n=$(measure $c "http://127.0.0.1:$nport/redirect.m3u8")
        fi
        echo "$kind c=$c round $round: mirvo req/s, non-2xx/3xx, socket errors: $m"
        [ -n "$nginx_pid" ] && echo "$kind c=$c round $round: nginx req/s, non-2xx/3xx, socket errors: $n"
        mine=$(python3 -c "print($mine + ${m%% *})")
        [ -n "$nginx_pid" ] && theirs=$(python3 -c "print($theirs + ${n%% *})")
      done
      [ -n "$nginx_pid" ] && echo "$kind c=$c: mirvo at $(ratio "$mine" "$theirs") of nginx"
    done
  done
  [ -n "$nginx_pid" ] && kill "$nginx_pid"
  kill "$server" "$rserver"; wait "$server" "$rserver" 2>/dev/null

  echo "== replies while a writer picks a channel 100 times a second (wrk, 10 s, 16 and 1,000 connections)"
  for mode in "" --redirect; do
    port=$(free_port)
    "$bench/bench_stream_server" "$port" "$work/channel" $mode --writer 100 > "$work/server.log" 2>&1 &
    server=$!
    sleep 1
    for c in 16 1000; do
      threads=2; [ $c -gt 256 ] && threads=4
      echo "${mode:-plain} c=$c: $(wrk -t$threads -c$c -d10s -s "$root/bench/check-replies.lua" "http://127.0.0.1:$port/mirvo.m3u8" \
        | grep -E 'Requests/sec|replies|Socket errors' | tr -s ' ' | tr '\n' ' ')"
    done
    kill "$server"; wait "$server" 2>/dev/null
  done
else
  echo "skipped: wrk not available"
fi
