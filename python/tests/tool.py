"""vesmarin-sort run on names, for comparing the module with it."""

import os
import subprocess

TOOL = os.environ.get("VESMARIN_SORT", "vesmarin-sort")


def environment(locale=None):
    """The tool's environment: the user's collation locale `locale`, names
    read as UTF-8 as the module reads them."""
    env = {k: v for k, v in os.environ.items() if not k.startswith("LC_") and k != "LANG"}
    env["LC_CTYPE"] = "C.UTF-8"
    if locale is not None:
        env["LC_COLLATE"] = locale
    return env


def run_tool(names, *options, user_locale=None):
    """The tool's result for `names` (bytes, NUL-separated on the way) with
    `options`: (status, names, stderr)."""
    done = subprocess.run([TOOL, "-z", *options], input=b"".join(n + b"\0" for n in names),
                          capture_output=True, env=environment(user_locale), check=False)
    out = done.stdout.split(b"\0")[:-1] if done.stdout else []
    return done.returncode, out, done.stderr.decode("utf-8", "replace")


def tool_sorted(names, *options, user_locale=None):
    status, out, err = run_tool(names, *options, user_locale=user_locale)
    if status != 0:
        raise AssertionError(f"vesmarin-sort {' '.join(options)} failed: {err}")
    return out
