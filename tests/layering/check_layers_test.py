#!/usr/bin/env python3
"""Tests of check_layers.py on small trees written into a temporary folder."""

import contextlib
import io
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_layers  # noqa: E402

LAYERS = ["core", "interface drivers", "api"]
SIMULATOR_SHARES = ["core/text/StdStr.h", "core/settings/"]


class CheckLayersTest(unittest.TestCase):
    def setUp(self):
        self.plant_sound_tree()

    def tearDown(self):
        self._folder.cleanup()

    def plant_sound_tree(self):
        self._folder = tempfile.TemporaryDirectory()
        self.root = self._folder.name
        # A sound tree: downward includes, a layer's two folders knowing each other, an include
        # beside the including file, system includes, and a simulator that uses what it may.
        self.write("core/text/StdStr.h", "#include <string>\n")
        self.write("core/settings/Store.h", '#include "core/text/StdStr.h"\n')
        self.write("core/log/Log.cpp", '#include "core/log/Log.h"\n#include "LogLine.h"\n')
        self.write("core/log/Log.h", "")
        self.write("core/log/LogLine.h", "")
        self.write("interface/Interface.cpp", '#include "drivers/Port.h"\n#include "core/log/Log.h"\n')
        self.write("drivers/Port.h", '#include "interface/Interface.h"\n')
        self.write("interface/Interface.h", "")
        self.write("api/Exports.cpp", '#include "interface/Interface.h"\n#include "core/text/StdStr.h"\n')
        self.write("simulator/Sim.cpp",
                   '#include "core/text/StdStr.h"\n#include "core/settings/Store.h"\n#include "SimFrame.h"\n')
        self.write("simulator/SimFrame.h", "")

    def write(self, path, text):
        full = os.path.join(self.root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w", encoding="utf-8") as out:
            out.write(text)

    def run_check(self):
        output = io.StringIO()
        with contextlib.redirect_stdout(output), contextlib.redirect_stderr(io.StringIO()):
            status = check_layers.main([self.root, *LAYERS, "--simulator", "simulator",
                                        "--simulator-may-include", *SIMULATOR_SHARES])
        return status, output.getvalue().splitlines()

    def test_sound_tree_passes(self):
        self.assertEqual(self.run_check(), (0, []))

    def test_faults_name_file_and_line(self):
        cases = [
            # (file, text, expected start of the fault line)
            ("core/log/Log.cpp", '#include "core/log/Log.h"\n  #  include "api/Dialog.h"\n',
             'core/log/Log.cpp:2: includes "api/Dialog.h" of layer "api"'),
            ("drivers/Port.h", '#include "interface/Interface.h"\n#include "api/Exports.h"\n',
             'drivers/Port.h:2: includes "api/Exports.h" of layer "api"'),
            ("core/od/Entry.h", '#include "drivers/Port.h"\n',
             'core/od/Entry.h:1: includes "drivers/Port.h" of layer "interface drivers"'),
            ("api/Exports.cpp", '#include "simulator/SimFrame.h"\n',
             'api/Exports.cpp:1: includes "simulator/SimFrame.h", which is outside'),
            ("interface/Interface.cpp", '#include "tests/support/Fake.h"\n',
             'interface/Interface.cpp:1: includes "tests/support/Fake.h", which is outside'),
            ("core/log/Log.cpp", '#include "../../api/Dialog.h"\n',
             'core/log/Log.cpp:1: includes "../../api/Dialog.h" of layer "api"'),
            ("simulator/Sim.cpp", '#include "core/text/StdStr.h"\n#include "core/log/Log.h"\n',
             'simulator/Sim.cpp:2: includes "core/log/Log.h"; the simulator shares only'),
            ("simulator/Sim.cpp", '#include "core/text/StdStrHelper.h"\n',
             'simulator/Sim.cpp:1: includes "core/text/StdStrHelper.h"; the simulator'),
        ]
        for path, text, expected in cases:
            with self.subTest(path=path, text=text):
                self.tearDown()
                self.plant_sound_tree()
                self.write(path, text)
                status, lines = self.run_check()
                self.assertEqual(status, 1)
                self.assertEqual(len(lines), 1, lines)
                self.assertTrue(lines[0].startswith(expected), lines[0])

    def test_every_upward_include_is_reported(self):
        self.write("core/log/Log.cpp", '#include "api/A.h"\n#include "drivers/B.h"\n')
        self.write("interface/Interface.h", '#include "api/C.h"\n')
        status, lines = self.run_check()
        self.assertEqual(status, 1)
        self.assertEqual([line.split(": ")[0] for line in lines],
                         ["core/log/Log.cpp:1", "core/log/Log.cpp:2", "interface/Interface.h:1"])


if __name__ == "__main__":
    unittest.main()
