#!/usr/bin/env bash
# Relay benchmark (not a test): the same keep-alive GET sent straight to an
# HTTPS upstream, through Portrelay and through nginx as an HTTP->HTTPS
# reverse proxy (kept-alive upstream connections), with 1 and with 8
# connections, in one run. Prints requests per second, median and p99
# latency, and the ratios relay/direct and relay/nginx.
#
#   bench/relay_bench.sh [build-dir] [--upstream=bench|fake] [load-client options]
#
# --upstream=bench (default) uses bench/'s minimal HTTPS server; fake uses the
# fake game client from tests/peers. Needs the relay port 8681 free.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${here}/../build"
if [[ $# -gt 0 && "$1" != --* ]]; then build="$1"; shift; fi
upstream=bench
args=()
for a in "$@"; do
  case "$a" in
    --upstream=*) upstream="${a#--upstream=}" ;;
    *) args+=("$a") ;;
  esac
done
out="$(cd "$build" && pwd)/out"
relay="$out/Proxy/Portrelay"
load="$out/bench/relay_bench_load"
for f in "$relay" "$load"; do
  [[ -x "$f" ]] || { echo "missing $f (build the targets Portrelay and relay_bench_load)" >&2; exit 2; }
done
if (exec 3<>/dev/tcp/127.0.0.1/8681) 2>/dev/null; then
  echo "port 8681 is taken (a relay already runs?)" >&2; exit 2
fi

work="$(mktemp -d)"
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

token="bench-token"
if [[ "$upstream" == fake ]]; then
  fake="$out/peers/LeagueClientUx"
  [[ -x "$fake" ]] || { echo "missing $fake" >&2; exit 2; }
  port="$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')"
  mkdir -p "$work/scenario"
  printf '%s\n' '{"routes":[{"method":"GET","path":"/lol-gameflow/v1/gameflow-phase",' \
    '"responses":[{"status":200,"body":"\"ReadyCheck\""}]}]}' > "$work/scenario/routes.json"
  "$fake" --app-port="$port" --remoting-auth-token="$token" --scenario="$work/scenario" \
    > "$work/upstream.txt" 2>&1 &
  pids+=($!)
  auth="$(printf 'riot:%s' "$token" | base64)"
else
  upbin="$out/bench/relay_bench_upstream"
  [[ -x "$upbin" ]] || { echo "missing $upbin" >&2; exit 2; }
  "$upbin" > "$work/upstream.txt" &
  pids+=($!)
  for _ in $(seq 100); do [[ -s "$work/upstream.txt" ]] && break; sleep 0.05; done
  port="$(head -n1 "$work/upstream.txt")"
  auth="$(printf 'riot:%s' "$token" | base64)"
fi
for _ in $(seq 100); do (exec 3<>/dev/tcp/127.0.0.1/"$port") 2>/dev/null && break; sleep 0.05; done

nginx_bin="$(command -v nginx || echo /usr/sbin/nginx)"
if [[ ! -x "$nginx_bin" ]]; then
  "$here/../scripts/deps"
fi
nginx_port="$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')"
mkdir -p "$work/nginx"
user_line=""
[ "$(id -u)" -eq 0 ] && user_line="user root;"
cat > "$work/nginx/nginx.conf" <<CONF
$user_line
worker_processes ${NGINX_WORKERS:-auto};
daemon off;
pid $work/nginx/nginx.pid;
error_log $work/nginx/error.log warn;
events { worker_connections 4096; }
http {
  access_log off;
  client_body_temp_path $work/nginx/body;
  proxy_temp_path $work/nginx/proxy;
  fastcgi_temp_path $work/nginx/fastcgi;
  uwsgi_temp_path $work/nginx/uwsgi;
  scgi_temp_path $work/nginx/scgi;
  upstream client { server 127.0.0.1:$port; keepalive 64; }
  server {
    listen 127.0.0.1:$nginx_port;
    location / {
      proxy_pass https://client;
      proxy_http_version 1.1;
      proxy_set_header Connection "";
      proxy_ssl_verify off;
      proxy_ssl_session_reuse on;
    }
  }
}
CONF
"$nginx_bin" -p "$work/nginx" -c "$work/nginx/nginx.conf" &
pids+=($!)
for _ in $(seq 100); do (exec 3<>/dev/tcp/127.0.0.1/"$nginx_port") 2>/dev/null && break; sleep 0.05; done

(cd "$work" && exec "$relay" -p "$port") &
pids+=($!)
for _ in $(seq 100); do (exec 3<>/dev/tcp/127.0.0.1/8681) 2>/dev/null && break; sleep 0.05; done

echo "upstream: $upstream on port $port; nginx $("$nginx_bin" -v 2>&1 | cut -d/ -f2) on $nginx_port;" \
  "$(nproc) CPUs; load $(cut -d' ' -f1-3 /proc/loadavg)"
"$load" --upstream-port="$port" --nginx-port="$nginx_port" --token="$auth" ${args[@]+"${args[@]}"}
