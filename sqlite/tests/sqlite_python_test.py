"""The SQLite extension through Python's sqlite3 module: names of any bytes
in both orders against vesmarin-sort --stable, an expression index on the key,
errors raised as Python exceptions, and connections in threads of their own.

Usage: sqlite_python_test.py EXTENSION VESMARIN-SORT
"""
import os
import sqlite3
import subprocess
import sys
import tempfile
import threading
import unittest

EXTENSION = os.path.splitext(sys.argv[1])[0]
TOOL = sys.argv[2]

if not hasattr(sqlite3.Connection, "enable_load_extension"):
    sys.exit(f"{sys.executable}: its sqlite3 module cannot load extensions (Python built without "
             "--enable-loadable-sqlite-extensions); configure with -DVESMARIN_TEST_PYTHON=/usr/bin/python3")

NAMES = [
    b"b10", b"A1.gif", b"a2", b"a1.gif", b"A01.gif", b"B10", b"IMG 0001.JPG", b"img_2.jpg",
    b"_a", "Ärger".encode(), b"Arger", b"zeta", b"Zeta", b"A1.10", b"A1.9", b"x", b"x0",
    b"a\xff", b"a\xc3", b"\xfe\xfe", b"tab\tinside", b"x99999999999", b"x2147483648", b"0",
    b"", "Åsa".encode(), b"Asa", "résumé".encode(), b"resume", b"a\x01", b"line\rend",
]


def connect():
    connection = sqlite3.connect(":memory:")
    connection.enable_load_extension(True)
    connection.load_extension(EXTENSION)
    connection.enable_load_extension(False)
    connection.execute("CREATE TABLE files(name TEXT)")
    connection.executemany("INSERT INTO files VALUES (CAST(? AS TEXT))",
                           [(name,) for name in NAMES])
    connection.text_factory = bytes
    return connection


def tool_order(*options):
    result = subprocess.run([TOOL, "--stable", "-z", *options], input=b"\0".join(NAMES) + b"\0",
                            capture_output=True, check=True, env={"LC_ALL": "C.UTF-8"})
    return result.stdout.split(b"\0")[:-1]


def selected(connection, query):
    return [row[0] for row in connection.execute(query)]


class SqliteExtensionTest(unittest.TestCase):
    def setUp(self):
        self.db = connect()

    def tearDown(self):
        self.db.close()

    def test_both_orders_are_the_tools(self):
        natural = tool_order("--any-length")
        collation = tool_order("--order=collation", "--locale=root")
        cases = [
            ("SELECT name FROM files ORDER BY name COLLATE vesmarin_natural, rowid", natural),
            ("SELECT name FROM files ORDER BY vesmarin_key(name), rowid", natural),
            ("SELECT name FROM files ORDER BY name COLLATE vesmarin_root, rowid", collation),
            ("SELECT name FROM files ORDER BY vesmarin_collation_key(name), rowid", collation),
        ]
        for query, expected in cases:
            with self.subTest(query=query):
                self.assertEqual(selected(self.db, query), expected)

    def test_expression_index_serves_the_first_page(self):
        self.db.execute("CREATE INDEX by_key ON files(vesmarin_key(name))")
        plan = " ".join(str(row[-1]) for row in self.db.execute(
            "EXPLAIN QUERY PLAN SELECT name FROM files ORDER BY vesmarin_key(name), rowid LIMIT 5"))
        self.assertIn("USING INDEX by_key", plan)
        self.assertNotIn("TEMP B-TREE", plan)
        first = selected(self.db,
                         "SELECT name FROM files ORDER BY vesmarin_key(name), rowid LIMIT 5")
        # "0" and "" tie (number 0), and so do A1.gif, a1.gif and A01.gif:
        # rowid decides; the suffix ".10" ranks before ".9" and ".GIF".
        self.assertEqual(first, [b"0", b"", b"A1.10", b"A1.9", b"A1.gif"])

    def test_keys_are_blobs_of_format_one(self):
        rows = self.db.execute("SELECT vesmarin_key('A10.gif'), vesmarin_key(CAST(X'610062' AS TEXT)),"
                               " vesmarin_key(NULL)").fetchone()
        self.assertEqual(rows, (b"A\x00\x02\x10.GIF", b"A\x01\x01B\x00\x00", None))

    def test_errors_are_python_exceptions(self):
        with self.assertRaises(sqlite3.OperationalError):
            self.db.execute("SELECT vesmarin_load_collation(NULL, 'x')").fetchone()
        with self.assertRaises(sqlite3.OperationalError):
            self.db.execute("SELECT name FROM files ORDER BY name COLLATE no_such_order")
        # A locale ICU would only replace by a fallback is an error, as in
        # vesmarin-sort; the root collation keeps its names.
        for locale in ("sv_SW", "xx_garbage", "../../etc"):
            for query in ("SELECT vesmarin_load_collation(?, 'x')",
                          "SELECT vesmarin_collation_key('a', ?)",
                          "SELECT vesmarin_collation_version(?)"):
                with self.subTest(locale=locale, query=query):
                    with self.assertRaisesRegex(sqlite3.OperationalError,
                                                f"^no collation for locale '{locale}'$"):
                        self.db.execute(query, (locale,)).fetchone()
        for locale in ("", "C", "root", "und"):
            self.assertEqual(self.db.execute("SELECT vesmarin_collation_key('a', ?)",
                                             (locale,)).fetchone(),
                             self.db.execute("SELECT vesmarin_collation_key('a')").fetchone())
        self.db.execute("CREATE TABLE strict(name TEXT CHECK (vesmarin_number_fits(name)))")
        with self.assertRaises(sqlite3.IntegrityError):
            self.db.execute("INSERT INTO strict VALUES ('x2147483648')")

    def test_loading_a_name_again(self):
        # The same locale again does nothing; another locale, or a collation
        # the connection has already, is refused in words (SQLite cannot
        # replace a collation while the loading statement runs).
        self.db.execute("SELECT vesmarin_load_collation('sv_SE', 'swedish')").fetchone()
        self.db.execute("SELECT vesmarin_load_collation('sv_SE', 'SWEDISH')").fetchone()
        refused = [("de_DE", "swedish", "collation 'swedish' is already loaded with locale 'sv_SE'"),
                   ("de_DE", "nocase", "collation 'nocase' already exists"),
                   ("de_DE", "vesmarin_natural", "collation 'vesmarin_natural' already exists")]
        for locale, name, message in refused:
            with self.subTest(name=name):
                with self.assertRaisesRegex(sqlite3.OperationalError, message):
                    self.db.execute("SELECT vesmarin_load_collation(?, ?)", (locale, name)).fetchone()
        self.assertEqual(selected(self.db, "SELECT name FROM files ORDER BY name COLLATE swedish, rowid"),
                         tool_order("--order=collation", "--locale=sv"))

    def test_index_of_a_collation_loaded_under_a_mistyped_locale(self):
        # An index made while 'sv_SW' gave the root collation (release 1.0;
        # here the root loaded by its name): the mistyped name no longer
        # loads, so the index's collation is missing until the locale meant is
        # loaded under its name and the index rebuilt.
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "files.db")
            first = sqlite3.connect(path)
            first.enable_load_extension(True)
            first.load_extension(EXTENSION)
            first.execute("SELECT vesmarin_load_collation('root', 'swedish')")
            first.execute("CREATE TABLE files(name TEXT)")
            first.executemany("INSERT INTO files VALUES (?)", [("zeta",), ("Åsa",)])
            first.execute("CREATE INDEX files_swedish ON files(name COLLATE swedish)")
            first.commit()
            first.close()
            again = sqlite3.connect(path)
            again.enable_load_extension(True)
            again.load_extension(EXTENSION)
            with self.assertRaisesRegex(sqlite3.OperationalError,
                                        "^no collation for locale 'sv_SW'$"):
                again.execute("SELECT vesmarin_load_collation('sv_SW', 'swedish')").fetchone()
            with self.assertRaisesRegex(sqlite3.OperationalError,
                                        "no such collation sequence: swedish"):
                again.execute("INSERT INTO files VALUES ('a')")
            again.execute("SELECT vesmarin_load_collation('sv_SE', 'swedish')")
            again.execute("REINDEX files_swedish")
            self.assertEqual(selected(again, "SELECT name FROM files ORDER BY name COLLATE swedish"),
                             ["zeta", "Åsa"])
            again.close()

    def test_connections_in_threads_of_their_own(self):
        expected = tool_order("--order=collation", "--locale=sv")
        results = []

        def work():
            connection = connect()
            connection.execute("SELECT vesmarin_load_collation('sv_SE', 'swedish')")
            for _ in range(50):
                results.append(selected(
                    connection, "SELECT name FROM files ORDER BY name COLLATE swedish, rowid"))
            connection.close()

        threads = [threading.Thread(target=work) for _ in range(4)]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()
        self.assertEqual(len(results), 200)
        for result in results:
            self.assertEqual(result, expected)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
