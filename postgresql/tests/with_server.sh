#!/usr/bin/env bash
# Runs a command against a PostgreSQL server of its own: a copy of the
# installed server's programs in a temporary folder, whose library and
# extension folders also hold the extension just built, so that nothing is
# installed on the machine; initdb there, the server on a Unix socket in that
# folder only (no TCP), stopped and removed at the end, also when the command
# fails. PostgreSQL refuses to run as root: then the server runs as nobody,
# who owns only its data, socket and log folders.
# The command sees PGHOST, PGPORT, PGUSER and PGDATABASE set for the server.
# Usage: with_server.sh EXTENSION-BUILD-DIR LIBVESMARIN-DIR COMMAND [ARGUMENT]...
set -euo pipefail
extension_build=$1 library_dir=$2
shift 2
source_dir=$(cd "$(dirname "$0")/.." && pwd)
pg_config=${PG_CONFIG:-pg_config}
bindir=$("$pg_config" --bindir) sharedir=$("$pg_config" --sharedir) pkglibdir=$("$pg_config" --pkglibdir)

work=$(mktemp -d)
chmod 755 "$work"
server_user=()
if [ "$(id -u)" -eq 0 ]; then
  server_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups --)
fi
# libvesmarin as the server loads it: a copy the server's user can read.
# Its programs start in the temporary folder, which that user may enter,
# not in the caller's (such as root's home), which it may not.
as_server() { (cd "$work" && "${server_user[@]}" env LD_LIBRARY_PATH="$work/lib" "$@"); }

root=$work/pg
data=$work/data socket=$work/socket log=$work/log
stop() {
  local status=$?
  if [ -f "$data/postmaster.pid" ]; then
    as_server "$root$bindir/pg_ctl" -D "$data" -m fast -w stop >/dev/null 2>&1 ||
      kill -9 "$(head -n 1 "$data/postmaster.pid")" 2>/dev/null || true
  fi
  [ "$status" -ne 0 ] && [ -f "$log/server.log" ] && tail -n 20 "$log/server.log" >&2
  rm -rf "$work"
  exit "$status"
}
trap stop EXIT

# The server finds its share and library folders from where its programs
# lie: the same layout under $root.
mkdir -p "$root$bindir" "$root$sharedir/extension" "$root$pkglibdir"
cp -p "$bindir/postgres" "$bindir/initdb" "$bindir/pg_ctl" "$root$bindir/"
for entry in "$sharedir"/*; do
  [ "$(basename "$entry")" = extension ] || ln -s "$entry" "$root$sharedir/"
done
# Every other extension's files as they are; this extension's, the ones given.
for entry in "$sharedir"/extension/* "$pkglibdir"/*; do
  case "$(basename "$entry")" in
    vesmarin.so | vesmarin.control | vesmarin--*.sql) ;;
    *) ln -s "$entry" "$root${entry%/*}/" ;;
  esac
done
cp "$source_dir/vesmarin.control" "$source_dir"/vesmarin--*.sql "$root$sharedir/extension/"
cp "$extension_build/vesmarin.so" "$root$pkglibdir/"
mkdir -p "$work/lib"
cp -P "$library_dir"/libvesmarin.so.1* "$work/lib/"

mkdir -p "$data" "$socket" "$log"
[ ${#server_user[@]} -eq 0 ] || chown nobody:nogroup "$data" "$socket" "$log"
as_server "$root$bindir/initdb" -D "$data" -U vesmarin_test -E UTF8 --locale=C.UTF-8 \
  --auth=trust >"$log/initdb.log" 2>&1 || { cat "$log/initdb.log" >&2; exit 1; }
as_server "$root$bindir/pg_ctl" -D "$data" -l "$log/server.log" -w \
  -o "-c listen_addresses='' -c unix_socket_directories='$socket'" start >/dev/null

export PGHOST=$socket PGPORT=5432 PGUSER=vesmarin_test PGDATABASE=postgres
"$@"
