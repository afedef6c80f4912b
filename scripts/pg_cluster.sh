# Sourced by the scripts that need a PostgreSQL server of their own (bash).
#
# start_pg_cluster FOLDER
# Starts the cluster kept in FOLDER (FOLDER/data, its log FOLDER/server.log), first making it with
# the database "wardbank" when there is none, so that a demo keeps its data between runs; a
# server already running there is left as it is. The server listens only on a Unix socket in
# FOLDER, no TCP port, and trusts local connections, so FOLDER is kept to its owner. PostgreSQL
# refuses to run as root, so a root shell runs it as the system user postgres, which then owns
# FOLDER. Sets pg_pid (the server's process) and pg_connection (libpq's key=value form); returns
# 1 when it cannot start, after saying why.
#
# stop_pg_cluster FOLDER
# Stops that server (fast shutdown) and waits until it has ended; harmless when none runs.

pg_cluster_port=5432

# The server programs that made the cluster when they are still installed (a newer server
# cannot open an older one's files), otherwise the newest.
_pg_bin() {
  local version
  if [ -f "$1/data/PG_VERSION" ]; then
    version=$(cat "$1/data/PG_VERSION")
    if [ -x "/usr/lib/postgresql/$version/bin/pg_ctl" ]; then
      echo "/usr/lib/postgresql/$version/bin"
      return
    fi
  fi
  { ls -d /usr/lib/postgresql/*/bin 2>/dev/null || true; } | sort -V | tail -n 1
}

# Runs a PostgreSQL program in FOLDER (its first argument), as postgres when this shell is root.
_pg_in() {
  local folder=$1
  shift
  if [ "$(id -u)" -eq 0 ]; then
    (cd "$folder" && runuser -u postgres -- "$@")
  else
    (cd "$folder" && "$@")
  fi
}

# Gone, or a zombie nobody collects (pg_ctl leaves the server to init, which need not reap).
_pg_ended() {
  local state
  state=$(sed -n 's/^State:[[:space:]]*\(.\).*/\1/p' "/proc/$1/status" 2>/dev/null || true)
  [ -z "$state" ] || [ "$state" = Z ]
}

# A value in libpq's key=value form, quoted when it needs to be.
_pg_conn_value() {
  case $1 in
    '' | *[[:space:]\'\\]*)
      local v=${1//\\/\\\\}
      printf "'%s'" "${v//\'/\\\'}"
      ;;
    *) printf '%s' "$1" ;;
  esac
}

start_pg_cluster() {
  local folder bin data log output
  folder=$(mkdir -p "$1" && cd "$1" && pwd) || return 1
  bin=$(_pg_bin "$folder")
  if [ -z "$bin" ] || [ ! -x "$bin/initdb" ] || [ ! -x "$bin/pg_ctl" ]; then
    echo "PostgreSQL's server programs are not installed (/usr/lib/postgresql/<version>/bin);" \
      "scripts/setup.sh installs the package postgresql." >&2
    return 1
  fi
  if [ $(( ${#folder} + ${#pg_cluster_port} + 10 )) -ge 108 ]; then
    echo "The folder $folder is too long for a Unix socket path; choose a shorter one." >&2
    return 1
  fi
  data=$folder/data
  log=$folder/server.log
  chmod 700 "$folder" || return 1
  if [ "$(id -u)" -eq 0 ]; then chown postgres:postgres "$folder" || return 1; fi

  if [ ! -f "$data/PG_VERSION" ]; then
    rm -rf "$data"
    if ! output=$(_pg_in "$folder" "$bin/initdb" -D "$data" -A trust -U postgres -E UTF8 \
      --locale=C 2>&1); then
      echo "initdb failed in $folder:" >&2
      echo "$output" >&2
      return 1
    fi
  fi
  if ! _pg_in "$folder" "$bin/pg_ctl" -D "$data" status >/dev/null 2>&1; then
    # pg_ctl hands these options to /bin/sh; the double quotes keep a comma in the path.
    local socket_dirs="unix_socket_directories=\"$folder\""
    socket_dirs="'${socket_dirs//\'/\'\\\'\'}'"
    if ! output=$(_pg_in "$folder" "$bin/pg_ctl" -D "$data" -l "$log" -w -t 60 \
      -o "-c listen_addresses= -c port=$pg_cluster_port -c $socket_dirs" start 2>&1); then
      echo "PostgreSQL did not start in $folder:" >&2
      echo "$output" >&2
      tail -n 20 "$log" >&2
      return 1
    fi
  fi
  # Also after a first run that ended between initdb and here.
  if [ "$(_pg_in "$folder" "$bin/psql" -X -A -t -h "$folder" -p "$pg_cluster_port" -U postgres \
    -d postgres -c "SELECT 1 FROM pg_database WHERE datname = 'wardbank'" 2>&1)" != 1 ]; then
    if ! output=$(_pg_in "$folder" "$bin/createdb" -h "$folder" -p "$pg_cluster_port" \
      -U postgres wardbank 2>&1); then
      echo "The database wardbank could not be made in $folder:" >&2
      echo "$output" >&2
      return 1
    fi
  fi
  pg_pid=$(head -n 1 "$data/postmaster.pid")
  pg_connection="host=$(_pg_conn_value "$folder") port=$pg_cluster_port dbname=wardbank user=postgres"
}

stop_pg_cluster() {
  local folder bin pid
  folder=$(cd "$1" 2>/dev/null && pwd) || return 0
  [ -f "$folder/data/postmaster.pid" ] || return 0
  pid=$(head -n 1 "$folder/data/postmaster.pid")
  bin=$(_pg_bin "$folder")
  _pg_in "$folder" "$bin/pg_ctl" -D "$folder/data" -m fast -w -t 60 stop >/dev/null 2>&1 || true
  # pg_ctl returns once the lock file is gone, a moment before the process ends.
  for _ in $(seq 500); do
    _pg_ended "$pid" && break
    sleep 0.02
  done
  if ! _pg_ended "$pid"; then
    echo "PostgreSQL in $folder did not stop (process $pid)." >&2
    return 1
  fi
  pg_pid=
}
