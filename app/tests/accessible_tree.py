#!/usr/bin/python3
"""What a screen reader sees of the window, through AT-SPI.

Usage: accessible_tree.py APPLICATION TITLE

Waits up to 20 seconds for the application APPLICATION on the accessibility
bus, prints its tree three levels down and checks: the application's
top-level object is a frame named TITLE; below it the panel is a panel, and
no other object is a frame or a filler. Exit code 1 when a check fails.
"""
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402


def find_application(name):
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        child = desktop.get_child_at_index(i)
        if child is not None and child.get_name() == name:
            return child
    return None


def tree(node, depth, limit, lines):
    lines.append((depth, node.get_role_name(), node.get_name()))
    if depth < limit:
        for i in range(node.get_child_count()):
            child = node.get_child_at_index(i)
            if child is not None:
                tree(child, depth + 1, limit, lines)
    return lines


def main():
    application_name, title = sys.argv[1], sys.argv[2]
    application = None
    for _ in range(200):
        application = find_application(application_name)
        if application is not None and application.get_child_count() > 0:
            break
        time.sleep(0.1)
    if application is None or application.get_child_count() == 0:
        print(f"FAIL: no application {application_name!r} on the accessibility bus")
        return 1
    lines = tree(application, 0, 3, [])
    for depth, role, name in lines:
        print("  " * depth + f"{role} {name!r}")
    failures = []
    windows = [(role, name) for depth, role, name in lines if depth == 1]
    if windows != [("frame", title)]:
        failures.append(f"the top-level objects are {windows}, not one frame {title!r}")
    below = [(role, name) for depth, role, name in lines if depth > 1]
    if "panel" not in [role for role, _ in below]:
        failures.append("no panel below the window")
    for role, name in below:
        if role in ("frame", "filler"):
            failures.append(f"{role} {name!r} below the window")
    for failure in failures:
        print("FAIL: " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
