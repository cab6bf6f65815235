#!/usr/bin/python3
"""Runs a host and shows in the terminal what the library's dialogs show meanwhile: the host's
scripted user interface host writes its record (one JSON object a line) into the host's own
standard output (TARVEX_UI_RECORD=/dev/stdout), so that each entry comes in order with the host's
lines. Each dialog's caption and texts are printed when it opens, its progress bar as it moves and
its result when it ends; the host's other lines as they are. Exits with the host's exit code.

    show_progress.py <host> [<argument>...]
"""

import json
import os
import subprocess
import sys

BAR_WIDTH = 40
# The texts of a dialog's controls that are no news to the user: buttons, labels of fields and
# placeholders.
QUIET_TEXTS = {"Stop", "ProcessText", "Method", ":", "File", "History"}


class Screen:
    def __init__(self):
        self.tty = sys.stdout.isatty()
        self.bar_shown = False
        self.last_tenth = None

    def line(self, text):
        if self.bar_shown:
            sys.stdout.write("\n")
            self.bar_shown = False
        print(text, flush=True)

    def progress(self, position, high):
        fraction = min(max(position / high, 0.0), 1.0) if high > 0 else 0.0
        filled = int(fraction * BAR_WIDTH)
        text = "  [%s%s] %3d%%" % ("#" * filled, "." * (BAR_WIDTH - filled), int(fraction * 100))
        if self.tty:
            sys.stdout.write("\r" + text)
            sys.stdout.flush()
            self.bar_shown = True
        elif self.last_tenth != int(fraction * 10):
            # Without a terminal, each tenth once.
            self.last_tenth = int(fraction * 10)
            self.line(text)

    def show(self, entry):
        if "dialog" in entry:
            self.last_tenth = None
            self.line("[%s]" % entry.get("caption", ""))
        elif "controls" in entry:
            for control in entry["controls"]:
                text = control.get("text", "")
                if (control.get("visible", True) and text and not control.get("items") and
                        text not in QUIET_TEXTS and not text.endswith("%")):
                    self.line("  " + text)
        elif "progress" in entry:
            progress = entry["progress"]
            self.progress(progress.get("position", 0), progress.get("high", 0))
        elif "end" in entry:
            self.line("  ended with %s" % ("OK" if entry.get("result") == 1 else entry.get("result")))
        elif "message" in entry:
            self.line("  message: %s" % entry["message"].get("text", ""))
        else:
            return False
        return True


def entry_of(line):
    if not line.startswith("{"):
        return None
    try:
        entry = json.loads(line)
    except ValueError:
        return None
    return entry if isinstance(entry, dict) else None


def run(command):
    screen = Screen()
    environment = dict(os.environ, TARVEX_UI_RECORD="/dev/stdout")
    host = subprocess.Popen(command, stdout=subprocess.PIPE, env=environment)
    for raw in host.stdout:
        line = raw.decode(errors="replace").rstrip("\n")
        entry = entry_of(line)
        if entry is None or not screen.show(entry):
            screen.line(line)
    code = host.wait()
    if screen.bar_shown:
        sys.stdout.write("\n")
    return code


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    sys.exit(run(sys.argv[1:]))
