#!/usr/bin/python3
"""Prints, as JSON, the accessibility tree that the program with process id
PID shows on the desktop's accessibility bus: one entry per object under each
of its windows, {"window", "role", "name", "states", "depth"}, to a bounded
depth. The engine itself leaves out what a screen reader must not read (the
page behind a modal dialog, hidden parts); the window's own containers do not
all say they are showing, so nothing is pruned here."""
import json
import sys

import pyatspi

MAX_DEPTH = 60
MAX_NODES = 20000


def walk(node, window, depth, out):
    if node is None or depth > MAX_DEPTH or len(out) >= MAX_NODES:
        return
    try:
        states = node.getState()
        entry = {
            "window": window,
            "role": node.getRoleName(),
            "name": node.name or "",
            "states": [pyatspi.stateToString(s) for s in states.getStates()],
            "depth": depth,
        }
    except Exception:  # an object that went away while we read it
        return
    out.append(entry)
    try:
        children = list(node)
    except Exception:
        return
    for child in children:
        walk(child, window, depth + 1, out)


def main():
    pid = int(sys.argv[1])
    out = []
    desktop = pyatspi.Registry.getDesktop(0)
    for app in desktop:
        try:
            if app is None or app.get_process_id() != pid:
                continue
        except Exception:
            continue
        for window in app:
            walk(window, window.name or "", 1, out)
    json.dump(out, sys.stdout)


if __name__ == "__main__":
    main()
