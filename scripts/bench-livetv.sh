#!/usr/bin/env bash
# Live-TV figures: the playlist parser against popular npm M3U parsers on the same file, its
# memory and linearity (10k, 100k, 1M channels); the stream server against nginx (one worker,
# same file) with wrk, 64 keep-alive connections for 10 s; and, while a writer replaces the served
# file 100 times a second, a check that every reply is one whole URL. Installs node's parsers
# (npm), wrk and nginx when missing; a comparison whose tools cannot be had is skipped.
# Usage: scripts/bench-livetv.sh [work folder]   (build first: scripts/build.sh)
set -uo pipefail
cd "$(dirname "$0")/.."
root=$PWD
work=${1:-$(mktemp -d)}
mkdir -p "$work"
bench=$root/build/bench
[ -x "$bench/bench_m3u" ] && [ -x "$bench/bench_stream_server" ] && [ -x "$bench/bench_livetv_list" ] || { echo "build first: scripts/build.sh" >&2; exit 1; }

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

install_tool() { # <command> <debian package>
  command -v "$1" >/dev/null && return 0
  [ -x "$(command -v "$1")" ] || [ -x "/usr/sbin/$1" ] && return 0
  local sudo_cmd=""; [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get -o DPkg::Lock::Timeout=900 install -y -qq "$2" >/dev/null 2>&1
}
free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }

echo "== stream server against nginx (one worker), wrk 64 connections, keep-alive, 10 s"
install_tool wrk wrk; install_tool nginx nginx-light
NGINX=$(command -v nginx || echo /usr/sbin/nginx)
printf 'http://tv.example/live/channel-two/index.m3u8' > "$work/channel"
if command -v wrk >/dev/null; then
  port=$(free_port)
  "$bench/bench_stream_server" "$port" "$work/channel" > "$work/server.log" 2>&1 &
  server=$!
  sleep 1
  if [ -x "$NGINX" ]; then
    mkdir -p "$work/www" "$work/nginx-tmp"; cp "$work/channel" "$work/www/mirvo.m3u8"
    nport=$(free_port)
    cat > "$work/nginx.conf" <<CONF
worker_processes 1;
daemon off;
pid $work/nginx.pid;
error_log $work/nginx-error.log;
events { worker_connections 1024; }
http {
  access_log off;
  types { application/vnd.apple.mpegurl m3u8; }
  client_body_temp_path $work/nginx-tmp; proxy_temp_path $work/nginx-tmp; fastcgi_temp_path $work/nginx-tmp;
  uwsgi_temp_path $work/nginx-tmp; scgi_temp_path $work/nginx-tmp;
  server { listen 127.0.0.1:$nport; root $work/www; keepalive_requests 100000000; }
}
CONF
    "$NGINX" -c "$work/nginx.conf" -p "$work" > "$work/nginx.log" 2>&1 &
    nginx_pid=$!
    sleep 1
  fi
  # Alternate the two so that a busy machine slows both alike.
  for round in 1 2; do
    echo "round $round mirvo: $(wrk -t2 -c64 -d10s "http://127.0.0.1:$port/mirvo.m3u8" | grep -E 'Requests/sec|Non-2xx|Socket errors' | tr -s ' ' | tr '\n' ' ')"
    [ -n "${nginx_pid:-}" ] && echo "round $round nginx: $(wrk -t2 -c64 -d10s "http://127.0.0.1:$nport/mirvo.m3u8" | grep -E 'Requests/sec|Non-2xx|Socket errors' | tr -s ' ' | tr '\n' ' ')"
  done
  [ -n "${nginx_pid:-}" ] && kill "$nginx_pid"
  kill "$server"; wait "$server" 2>/dev/null

  echo "== replies while a writer picks a channel 100 times a second (wrk, 10 s)"
  port=$(free_port)
  "$bench/bench_stream_server" "$port" "$work/channel" --writer 100 > "$work/server.log" 2>&1 &
  server=$!
  sleep 1
  wrk -t2 -c16 -d10s -s "$root/bench/check-replies.lua" "http://127.0.0.1:$port/mirvo.m3u8" | grep -E 'Requests/sec|replies|Socket errors'
  kill "$server"; wait "$server" 2>/dev/null
else
  echo "skipped: wrk not available"
fi
