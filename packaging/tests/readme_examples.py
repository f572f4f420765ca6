"""Runs the README's examples as a new user would, one after another in one
empty folder: its shell lines, its C program and the command that builds it,
its sqlite3 and psql sessions, its Python. Every code block of the README is
named below by its first line, with how it runs or why it does not, so that
a block added or changed without this table fails here, and an example can
no longer drift from what the programs do.

Where an example says what it gives, that is checked: the C program's
output in the comment on its printf line, a Python expression's value in a
comment holding a Python literal, a shell line's output with the comment
"# the same bytes as: COMMAND" against COMMAND's.

Against a build (--build DIR): the build installed into a temporary prefix,
whose programs, library, pkg-config file, Python module and extensions the
examples find (the installed paths the README names, /usr/lib/MULTIARCH/...,
rewritten to the prefix's). Against the installed packages (--installed),
as scripts/package_check.sh runs it: the paths as written. python3 is the
Python the packages or the build are for (--python), whatever PATH says.

Usage: readme_examples.py README (--build BUILD-DIR --libdir LIBDIR | --installed)
       [--python PYTHON]
"""

import argparse
import glob
import os
import re
import shutil
import subprocess
import sys
import sysconfig
import tempfile

# The first line of each block, and how it runs: "shell" (bash, stopping at
# the first failure), "c" (saved as example.c, built by the next shell block,
# then run), "sqlite" (the first line the command, the rest its input),
# "psql" (its lines in psql on a PostgreSQL server of its own), "python",
# "purge" (not run, as it needs sudo and removes what is installed: the
# packages it names must be all of debian/control's), or the reason it is
# not run.
BLOCKS = {
    "scripts/run.sh": "starts the window: needs a display (app/tests start it under Xvfb)",
    "scripts/test.sh": "builds and runs every test: tens of minutes (CI runs it)",
    "cmake --preset default          # or: debug (sanitizers), tsan, fuzz (clang, libFuzzer), windows, wasm":
        "the whole build: tens of minutes (scripts/test.sh runs the same steps)",
    "scripts/test.sh windows": "installs MinGW-w64 and Wine and cross-builds: tens of minutes "
                               "(CI runs it)",
    "scripts/package.sh": "builds the packages and installs them with sudo: tens of minutes "
                          "(this test runs in its check, on the packages installed)",
    "vesmarin-sort [OPTION]... [FILE]...": "the tool's synopsis, not a command",
    "WARNING:  vesmarin: collation keys made with another ICU version: rebuild files_swedish":
        "what PostgreSQL prints, not a command",
    "scripts/test.sh wasm      # or: cmake --preset wasm && cmake --build --preset wasm":
        "installs emscripten and Chromium and builds for WebAssembly: minutes (CI runs it)",
    'import { sort, naturalCompare, naturalKey, ConvertError } from "vesmarin";':
        "JavaScript on the WebAssembly build: js/tests/package.test.mjs runs it in a project "
        "that installed the packed package",
    "python3 -m http.server --bind 127.0.0.1 --directory build/wasm/js/page 8000":
        "a server left running for a browser (js/tests/page.test.mjs serves the page itself)",
    "sudo apt-get purge vesmarin vesmarin-sort libvesmarin1 libvesmarin-dev "
    "libsqlite3-mod-vesmarin postgresql-15-vesmarin python3-vesmarin": "purge",
    "printf 'A10.gif\\na2.gif\\nA1.GIF\\n' >names.txt": "shell",
    "printf 'a1,x,10\\nb2,y,9\\n' >data.csv": "shell",
    "#include <stdio.h>": "c",
    "cc example.c $(pkg-config --cflags --libs vesmarin)": "shell",
    "vesmarin-sort --print-key names.txt |": "shell",
    "sqlite3 files.db": "sqlite",
    "CREATE EXTENSION vesmarin;": "psql",
    "import vesmarin": "python",
    "import pandas, vesmarin": "python",
    "mkdir names": "shell",
    "python3 -m venv --system-site-packages ~/venv":
        "builds the module again from the source tree: minutes (the test python.wheel does it)",
    "dask-scheduler --host HOST                      # on one machine":
        "needs a cluster of other machines and a shared folder",
}
RUNNERS = {"shell", "c", "sqlite", "psql", "python", "purge"}

# Runs a Python block statement by statement; an expression whose last line
# ends with a comment holding a Python literal must give that value.
PYTHON_HARNESS = r"""
import ast, io, sys, tokenize
source = open(sys.argv[1], encoding="utf-8").read()
comments = {t.start[0]: t.string[1:].strip()
            for t in tokenize.generate_tokens(io.StringIO(source).readline)
            if t.type == tokenize.COMMENT}
namespace = {"__name__": "__main__"}
wrong = 0
for node in ast.parse(source).body:
    if not isinstance(node, ast.Expr):
        exec(compile(ast.Module([node], []), "README", "exec"), namespace)
        continue
    value = eval(compile(ast.Expression(node.value), "README", "eval"), namespace)
    comment = comments.get(node.end_lineno)
    try:
        expected = ast.literal_eval(comment) if comment else None
    except (ValueError, SyntaxError):
        continue
    if comment and value != expected:
        print(f"{ast.get_source_segment(source, node)} gives {value!r}, "
              f"the README says {comment}", file=sys.stderr)
        wrong += 1
sys.exit(1 if wrong else 0)
"""


def code_blocks(text):
    """The README's code blocks in order, as (first line number, language,
    text): fenced ones with their language, indented ones as ""."""
    blocks, lines, at = [], text.split("\n"), 0
    while at < len(lines):
        line = lines[at]
        fence = re.match(r"^```(\w*)\s*$", line)
        if fence:
            end = lines.index("```", at + 1)
            blocks.append((at + 2, fence.group(1), "\n".join(lines[at + 1:end]) + "\n"))
            at = end + 1
            continue
        if line.startswith("    ") and line.strip() and (at == 0 or not lines[at - 1].strip()):
            start = at
            while at < len(lines) and (lines[at].startswith("    ") or not lines[at].strip()):
                at += 1
            body = [item[4:] for item in lines[start:at]]
            while body and not body[-1].strip():
                body.pop()
            blocks.append((start + 1, "", "\n".join(body) + "\n"))
            continue
        at += 1
    return blocks


class Examples:
    def __init__(self, options, work):
        self.work = work
        self.failures = []
        self.env = dict(os.environ)
        for name in ("LANGUAGE", "PYTHONPATH", "PGHOST", "PGPORT", "PGUSER", "PGDATABASE"):
            self.env.pop(name, None)
        # python3 is the Python the module is for.
        shim = os.path.join(work, "shim")
        os.mkdir(shim)
        os.symlink(options.python, os.path.join(shim, "python3"))
        path = [shim]
        self.rewrite = {}
        if options.build:
            prefix = os.path.join(work, "prefix", "usr")
            install = subprocess.run(["cmake", "--install", options.build, "--prefix", prefix],
                                     capture_output=True, text=True, check=False)
            if install.returncode != 0:
                sys.exit(f"FAIL: cmake --install {options.build}: {install.stderr}")
            libdir = os.path.join(prefix, options.libdir)
            path.append(os.path.join(prefix, "bin"))
            self.env["LD_LIBRARY_PATH"] = libdir
            self.env["PKG_CONFIG_PATH"] = os.path.join(libdir, "pkgconfig")
            self.env["PYTHONPATH"] = os.path.join(prefix, "lib", "python3", "dist-packages")
            self.rewrite[re.compile(r"/usr/lib/[a-z0-9_]+-linux-gnu[a-z0-9_]*/")] = libdir + "/"
            self.pg_lib = max(glob.glob(os.path.join(prefix, "lib", "postgresql", "*", "lib")))
            self.library_dir = libdir
        else:
            # Debian's Python knows the multiarch folder; dpkg-dev may be missing.
            multiarch = sysconfig.get_config_var("MULTIARCH")
            self.pg_lib = "/usr/lib/postgresql/15/lib"
            self.library_dir = f"/usr/lib/{multiarch}"
            # pg_config is on PATH only with libpq-dev; the server has its own.
            if "PG_CONFIG" not in self.env and not shutil.which("pg_config"):
                self.env["PG_CONFIG"] = "/usr/lib/postgresql/15/bin/pg_config"
        self.env["PATH"] = os.pathsep.join(path + [self.env.get("PATH", "/usr/bin:/bin")])
        self.cwd = os.path.join(work, "examples")
        os.mkdir(self.cwd)
        self.c_output = None

    def fail(self, line, message):
        self.failures.append(f"README line {line}: {message}")

    def run(self, line, command, stdin=None):
        done = subprocess.run(command, input=stdin, capture_output=True, cwd=self.cwd,
                              env=self.env, check=False)
        if done.returncode != 0:
            self.fail(line, f"{' '.join(command)[:200]} ended with status {done.returncode}:\n"
                      + done.stderr.decode("utf-8", "replace")[-2000:])
        return done

    def text(self, text):
        for pattern, replacement in self.rewrite.items():
            text = pattern.sub(replacement, text)
        return text

    def shell(self, line, text):
        text = self.text(text)
        done = self.run(line, ["bash", "-e", "-o", "pipefail", "-c", text])
        if done.returncode != 0:
            return
        for number, command in enumerate(text.split("\n")):
            match = re.match(r"^(.*\S)\s+# the same bytes as: (.+)$", command)
            if match:
                ours = self.run(line + number, ["bash", "-c", match.group(1)]).stdout
                theirs = self.run(line + number, ["bash", "-c", match.group(2)]).stdout
                if ours != theirs or not ours:
                    self.fail(line + number, f"{match.group(1)} gives {ours!r}, "
                              f"{match.group(2)} {theirs!r}")
        if self.c_output is not None and "example.c" in text:
            expected, self.c_output = self.c_output, None
            program = self.run(line, ["./a.out"])
            if program.returncode == 0 and program.stdout.decode().strip() != expected:
                self.fail(line, f"the C example wrote {program.stdout!r}, its comment says "
                          f"{expected}")

    def c(self, line, text):
        with open(os.path.join(self.cwd, "example.c"), "w", encoding="utf-8") as file:
            file.write(text)
        said = [m.group(1) for m in re.finditer(r"printf\(.*/\* (.*) \*/", text)]
        self.c_output = said[0] if said else ""

    def sqlite(self, line, text):
        command, _, session = self.text(text).partition("\n")
        done = self.run(line, command.split() + ["-batch", "-bail"], session.encode())
        if done.returncode == 0 and not done.stdout.strip():
            self.fail(line, "the sqlite3 session wrote nothing")

    def psql(self, line, text):
        server = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                              "postgresql", "tests", "with_server.sh")
        done = self.run(line, ["bash", server, self.pg_lib, self.library_dir, "psql", "-X", "-q",
                               "-v", "ON_ERROR_STOP=1"], text.encode())
        if done.returncode == 0 and not done.stdout.strip():
            self.fail(line, "the psql session wrote nothing")

    def purge(self, line, text):
        control = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "debian",
                               "control")
        with open(control, encoding="utf-8") as file:
            packages = set(re.findall(r"^Package: (\S+)$", file.read(), re.MULTILINE))
        named = set(text.split()[3:])
        if named != packages:
            self.fail(line, f"the purge names {sorted(named)}, debian/control builds "
                      f"{sorted(packages)}")

    def python(self, line, text):
        script = os.path.join(self.work, f"example-{line}.py")
        harness = os.path.join(self.work, "harness.py")
        with open(script, "w", encoding="utf-8") as file:
            file.write(text)
        with open(harness, "w", encoding="utf-8") as file:
            file.write(PYTHON_HARNESS)
        self.run(line, ["python3", harness, script])


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("readme")
    parser.add_argument("--build")
    parser.add_argument("--libdir", default="lib")
    parser.add_argument("--installed", action="store_true")
    parser.add_argument("--python", default="/usr/bin/python3")
    options = parser.parse_args()
    if bool(options.build) == options.installed:
        parser.error("give --build DIR or --installed")

    with open(options.readme, encoding="utf-8") as file:
        blocks = code_blocks(file.read())
    unknown = [(line, text.split("\n")[0]) for line, _, text in blocks
               if text.split("\n")[0] not in BLOCKS]
    seen = {text.split("\n")[0] for _, _, text in blocks}
    stale = [first for first in BLOCKS if first not in seen]
    for line, first in unknown:
        print(f"FAIL: README line {line}: a block this test does not know, {first!r}: "
              "add it to BLOCKS, with how it runs or why it does not", file=sys.stderr)
    for first in stale:
        print(f"FAIL: BLOCKS names {first!r}, which no README block starts with",
              file=sys.stderr)
    if unknown or stale:
        return 1

    with tempfile.TemporaryDirectory() as work:
        examples = Examples(options, work)
        for line, language, text in blocks:
            how = BLOCKS[text.split("\n")[0]]
            if how not in RUNNERS:
                print(f"skipped README line {line}: {text.split(chr(10))[0]} ({how})")
                continue
            if language and language != how:
                examples.fail(line, f"a {language} block run as {how}")
                continue
            before = len(examples.failures)
            getattr(examples, how)(line, text)
            print(f"{'ran' if len(examples.failures) == before else 'FAILED'} README line "
                  f"{line}: {how}, {text.split(chr(10))[0]}")
    for failure in examples.failures:
        print(f"FAIL: {failure}", file=sys.stderr)
    if not examples.failures:
        print("every README example that runs here ran as written")
    return 1 if examples.failures else 0


if __name__ == "__main__":
    sys.exit(main())
