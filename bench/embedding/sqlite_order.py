"""SQLite: 10^6 realistic names sorted by the extension's collation and key
function against COLLATE NOCASE, in one process, the queries taking turns.
Each query sorts the whole table (the plan's sorter is checked) and sums the
names' lengths, so that no row leaves SQLite.

Usage: /usr/bin/python3 bench/embedding/sqlite_order.py BUILD-DIR [COUNT] [ROUNDS]
"""
import sqlite3
import statistics
import subprocess
import sys
import time

build = sys.argv[1]
count = int(sys.argv[2]) if len(sys.argv) > 2 else 1000000
rounds = int(sys.argv[3]) if len(sys.argv) > 3 else 5

names = subprocess.run([f"{build}/bench/generate_names", str(count)], capture_output=True,
                       check=True).stdout.split(b"\n")[:-1]
db = sqlite3.connect(":memory:")
db.enable_load_extension(True)
db.load_extension(f"{build}/sqlite/vesmarin")
db.execute("CREATE TABLE files(name TEXT)")
db.executemany("INSERT INTO files VALUES (CAST(? AS TEXT))", ((n,) for n in names))
db.commit()

queries = {
    "COLLATE NOCASE, rowid": "name COLLATE NOCASE, rowid",
    "COLLATE vesmarin_natural, rowid": "name COLLATE vesmarin_natural, rowid",
    "vesmarin_key(name), rowid": "vesmarin_key(name), rowid",
}
times = {label: [] for label in queries}
for label, order in queries.items():
    sql = f"SELECT sum(length(x)) FROM (SELECT name AS x FROM files ORDER BY {order})"
    opcodes = [row[1] for row in db.execute("EXPLAIN " + sql)]
    assert "SorterOpen" in opcodes, f"{label}: no sorter in the plan"
for _ in range(rounds):
    for label, order in queries.items():
        sql = f"SELECT sum(length(x)) FROM (SELECT name AS x FROM files ORDER BY {order})"
        start = time.perf_counter()
        db.execute(sql).fetchone()
        times[label].append(time.perf_counter() - start)

base = statistics.median(times["COLLATE NOCASE, rowid"])
print(f"SQLite {sqlite3.sqlite_version}, {count} names, median of {rounds} rounds:")
for label, values in times.items():
    median = statistics.median(values)
    print(f"  ORDER BY {label:34} {median:7.3f} s  {median / base:5.2f}x NOCASE")
