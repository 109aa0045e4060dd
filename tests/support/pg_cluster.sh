#!/usr/bin/env bash
# A throwaway PostgreSQL cluster for the tests and benchmarks: initdb in a temporary folder, the
# server on a free loopback port (and a socket in that folder), one superuser `halvora` with a
# password that only this cluster knows, and nothing left behind when it stops.
#
#   pg_cluster.sh start STATE_DIR [--durable] [--owner PID]
#                                               start; STATE_DIR/server then holds the server's
#                                               location without a database:
#                                               postgresql://halvora:PASSWORD@127.0.0.1:PORT
#   pg_cluster.sh stop STATE_DIR                stop it and remove its folder
#   pg_cluster.sh restart|halt|resume STATE_DIR restart the server, stop it keeping its data, or
#                                               start it again on the same port (the tests of a
#                                               server that goes away under its clients)
#   pg_cluster.sh run [--durable] -- CMD [ARG…] start, run CMD with HALVORA_PG_SERVER set to that
#                                               location, stop whatever CMD did; CMD's exit code
#
# The server runs as an unprivileged user: as root (CI), as `postgres`, which Debian's package
# makes. Without --durable the cluster skips fsync: the tests' data is thrown away anyway.
# `start` also leaves a watchdog that stops the cluster once its owner (the process that started
# the script, such as ctest, or PID) is gone, should `stop` never come: an interrupted run leaves
# no server.
set -euo pipefail

self=$(realpath -- "$0")

bindir() {
  local dir
  for dir in $(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V -r); do
    if [ -x "$dir/initdb" ] && [ -x "$dir/pg_ctl" ]; then
      echo "$dir"
      return 0
    fi
  done
  echo "pg_cluster.sh: no initdb and pg_ctl under /usr/lib/postgresql/*/bin (make setup)" >&2
  return 1
}

# Runs a server program as the cluster's owner, from a folder it may enter (the caller's may be
# closed to it, such as root's home).
as_owner() {
  if [ "$(id -u)" -eq 0 ]; then
    (cd / && "$(command -v runuser || echo /usr/sbin/runuser)" -u postgres -- "$@")
  else
    "$@"
  fi
}

port_free() {
  ! (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
}

start() {
  local state=$1 durable=${2:-} owner=${3:-$PPID} bin folder password port settings tries
  bin=$(bindir)
  mkdir -p "$state"
  # A cluster this state folder still names is one an earlier start left: it goes first.
  stop "$state"
  folder=$(mktemp -d /tmp/halvora-pg-XXXXXX)
  echo "$folder" >"$state/folder"
  if [ "$(id -u)" -eq 0 ]; then
    chown postgres: "$folder"
  fi
  password="halvora-$RANDOM$RANDOM$RANDOM"
  (umask 077 && printf '%s\n' "$password" >"$folder/password")
  [ "$(id -u)" -eq 0 ] && chown postgres: "$folder/password"
  if ! as_owner "$bin/initdb" -D "$folder/data" -U halvora --pwfile="$folder/password" \
    --auth-host=scram-sha-256 --auth-local=trust -E UTF8 --locale=C --no-sync \
    >"$folder/initdb.log" 2>&1; then
    cat "$folder/initdb.log" >&2
    rm -rf "$folder" "$state/folder"
    return 1
  fi
  rm -f "$folder/password"
  settings="-c listen_addresses=127.0.0.1 -c unix_socket_directories=$folder -c max_connections=60"
  settings+=" -c shared_buffers=32MB"
  if [ "$durable" != "--durable" ]; then
    settings+=" -c fsync=off -c synchronous_commit=off -c full_page_writes=off"
  fi
  for tries in 1 2 3 4 5 6 7 8; do
    port=$((20000 + (RANDOM * 32768 + RANDOM) % 40000))
    port_free "$port" || continue
    if as_owner "$bin/pg_ctl" -D "$folder/data" -l "$folder/server.log" -w -t 60 \
      -o "$settings -c port=$port" start >/dev/null 2>&1; then
      echo "$settings -c port=$port" >"$state/options"
      echo "postgresql://halvora:$password@127.0.0.1:$port" >"$state/server"
      break
    fi
    # Taken between the look and the start, most likely: another port.
  done
  if [ ! -f "$state/server" ]; then
    tail -n 20 "$folder/server.log" >&2 2>/dev/null || true
    echo "pg_cluster.sh: the server did not start after $tries tries" >&2
    rm -rf "$folder" "$state/folder"
    return 1
  fi
  setsid bash "$self" watch "$state" "$owner" </dev/null >/dev/null 2>&1 &
  echo $! >"$state/watchdog"
}

stop() {
  local state=$1 bin folder watchdog
  [ -f "$state/folder" ] || return 0
  folder=$(cat "$state/folder")
  # The location goes first: the watchdog ends when it sees it gone.
  rm -f "$state/server"
  if [ -f "$state/watchdog" ]; then
    watchdog=$(cat "$state/watchdog")
    rm -f "$state/watchdog"
    [ "$watchdog" != "$$" ] && kill "$watchdog" 2>/dev/null || true
  fi
  bin=$(bindir)
  if [ -d "$folder/data" ]; then
    as_owner "$bin/pg_ctl" -D "$folder/data" -m fast -w -t 30 stop >/dev/null 2>&1 ||
      as_owner "$bin/pg_ctl" -D "$folder/data" -m immediate -w -t 30 stop >/dev/null 2>&1 || true
  fi
  rm -rf "$folder" "$state/folder" "$state/options"
}

# pg_ctl on the running cluster of a state folder.
control() {
  local state=$1 bin folder
  shift
  bin=$(bindir)
  folder=$(cat "$state/folder")
  as_owner "$bin/pg_ctl" -D "$folder/data" -l "$folder/server.log" -w -t 60 "$@" >/dev/null
}

watch() {
  local state=$1 owner=$2
  while [ -f "$state/server" ] && kill -0 "$owner" 2>/dev/null; do
    sleep 1
  done
  if [ -f "$state/server" ]; then
    echo $$ >"$state/watchdog"
    stop "$state"
  fi
}

run_state=
run() {
  local durable= code
  if [ "${1:-}" = "--durable" ]; then
    durable=--durable
    shift
  fi
  [ "${1:-}" = "--" ] && shift
  [ $# -gt 0 ] || usage
  run_state=$(mktemp -d /tmp/halvora-pg-state-XXXXXX)
  trap 'stop "$run_state"; rm -rf "$run_state"' EXIT
  trap 'exit 130' INT TERM HUP
  start "$run_state" "$durable" $$
  HALVORA_PG_SERVER=$(cat "$run_state/server")
  export HALVORA_PG_SERVER
  set +e
  "$@"
  code=$?
  set -e
  return "$code"
}

usage() {
  sed -n '2,22p' "$self" | sed 's/^# \{0,1\}//' >&2
  exit 2
}

case "${1:-}" in
  start)
    [ $# -ge 2 ] || usage
    state=$2 durable= owner=$PPID
    shift 2
    while [ $# -gt 0 ]; do
      case "$1" in
        --durable) durable=--durable ;;
        --owner) [ $# -ge 2 ] || usage; owner=$2; shift ;;
        *) usage ;;
      esac
      shift
    done
    start "$state" "$durable" "$owner"
    ;;
  stop) [ $# -eq 2 ] || usage; stop "$2" ;;
  watch) [ $# -eq 3 ] || usage; watch "$2" "$3" ;;
  restart) [ $# -eq 2 ] || usage; control "$2" -m fast restart ;;
  halt) [ $# -eq 2 ] || usage; control "$2" -m fast stop ;;
  resume) [ $# -eq 2 ] || usage; control "$2" -o "$(cat "$2/options")" start ;;
  run) shift; run "$@" ;;
  *) usage ;;
esac
