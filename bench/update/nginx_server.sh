#!/usr/bin/env bash
# Serves one file over HTTPS on loopback with Debian's nginx, for the download benchmark: a native
# TLS server that keeps up with curl, where the tests' Python server would be the bottleneck.
#
#   nginx_server.sh FOLDER FILE PORT
#
# Installs nginx-light when no nginx is there (its system service neither started nor enabled),
# writes its own configuration and a self-signed certificate into FOLDER, and runs nginx in the
# foreground as an unprivileged user, serving FILE at /package on 127.0.0.1:PORT. It prints
# "READY" once nginx answers, and stops nginx when its input closes or it is signalled.
set -euo pipefail

folder=${1:?usage: nginx_server.sh FOLDER FILE PORT}
file=${2:?usage: nginx_server.sh FOLDER FILE PORT}
port=${3:?usage: nginx_server.sh FOLDER FILE PORT}

install_nginx() {
  # A policy that refuses every service start, unless the machine already has one of its own.
  local policy=/usr/sbin/policy-rc.d own_policy=
  if [ ! -e "$policy" ]; then
    printf '#!/bin/sh\nexit 101\n' > "$policy"
    chmod 755 "$policy"
    own_policy=1
  fi
  local status=0
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends nginx-light >&2 ||
    { apt-get update -qq >&2 && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends nginx-light >&2; } ||
    status=$?
  [ -z "$own_policy" ] || rm -f "$policy"
  [ "$status" -eq 0 ] || return "$status"
  # The package enables its service for the next boot; the benchmark wants none of that.
  if command -v systemctl > /dev/null; then
    if systemctl is-active --quiet nginx 2> /dev/null; then systemctl stop nginx >&2 || true; fi
    if [ -e /etc/systemd/system/multi-user.target.wants/nginx.service ]; then systemctl disable nginx >&2 || true; fi
  fi
  if command -v update-rc.d > /dev/null; then update-rc.d nginx disable > /dev/null 2>&1 || true; fi
}

command -v nginx > /dev/null || [ -x /usr/sbin/nginx ] || install_nginx
nginx=$(command -v nginx || echo /usr/sbin/nginx)

mkdir -p "$folder/nginx"
cd "$folder/nginx"
openssl req -x509 -newkey rsa:2048 -nodes -days 1 -keyout server.key -out server.pem \
  -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 2> /dev/null
user=$(id -un)
if [ "$(id -u)" -eq 0 ]; then
  user=nobody
  chown -R "$user" "$folder/nginx"
  chmod a+rx "$folder" "$(dirname "$file")"
  chmod a+r "$file"
fi
cat > nginx.conf << EOF
daemon off;
worker_processes 1;
pid $folder/nginx/nginx.pid;
error_log $folder/nginx/error.log warn;
events { worker_connections 64; }
http {
  access_log off;
  client_body_temp_path $folder/nginx/body;
  proxy_temp_path $folder/nginx/proxy;
  fastcgi_temp_path $folder/nginx/fastcgi;
  uwsgi_temp_path $folder/nginx/uwsgi;
  scgi_temp_path $folder/nginx/scgi;
  sendfile on;
  server {
    listen 127.0.0.1:$port ssl;
    ssl_certificate $folder/nginx/server.pem;
    ssl_certificate_key $folder/nginx/server.key;
    location = /package {
      default_type application/octet-stream;
      alias $file;
    }
  }
}
EOF

exec 3<&0
start=("$nginx" -p "$folder/nginx" -e "$folder/nginx/error.log" -c "$folder/nginx/nginx.conf")
if [ "$user" != "$(id -un)" ]; then
  start=(setpriv --reuid="$user" --regid=nogroup --clear-groups -- "${start[@]}")
fi
"${start[@]}" &
server=$!
reader=
stop() {
  kill -TERM "$server" $reader 2> /dev/null || true
  wait "$server" 2> /dev/null || true
}
trap stop EXIT
trap 'exit 1' INT TERM HUP

for _ in $(seq 100); do
  if curl -sk -o /dev/null "https://127.0.0.1:$port/package" -r 0-0; then
    echo READY
    # Until the benchmark closes our input; waited for in the background, so a signal is taken at once.
    cat <&3 > /dev/null &
    reader=$!
    wait "$reader" || true
    reader=
    exit 0
  fi
  kill -0 "$server" 2> /dev/null || break
  sleep 0.1
done
echo "nginx did not start:" >&2
cat "$folder/nginx/error.log" >&2 || true
exit 1
