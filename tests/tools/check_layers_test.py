#!/usr/bin/env python3
"""tools/check-layers on small trees: it passes the right ways and names the
file and line of each wrong one."""
import os
import subprocess
import sys
import tempfile
import unittest

CHECK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "check-layers")

CMAKE = """set(KV_LAYERS common sdk base player controller app)
set(KV_STANDALONE dvbsub)
"""

# Files of a tree whose includes all go the right way.
GOOD = {
    "common/include/common/time_scale.h": "#pragma once\n",
    "sdk/include/rmdef.h": "#pragma once\n",
    "sdk/include/sim/sim_core.h": "#pragma once\n",
    "sdk/src/core.cpp": '#include "rmdef.h"\n#include "sim/sim_core.h"\n#include "common/time_scale.h"\n',
    "base/include/base/context.h": '#pragma once\n#include "rmdef.h"\n',
    "player/include/player/file_player.h": '#pragma once\n#include "base/context.h"\n',
    "player/detection_internal.h": "#pragma once\n",
    "player/detection.cpp": '#include "detection_internal.h"\n#include <vector>\n#include "player/file_player.h"\n',
    "controller/include/controller/gui_controller.h": '#pragma once\n#include "player/file_player.h"\n',
    "controller/core/command_services.h": '#pragma once\n#include "controller/gui_controller.h"\n',
    "controller/core/command_dispatch.cpp": '#include "core/command_services.h"\n',
    "controller/setup/setup_dialogs.h": '#pragma once\n',
    "controller/include/controller/gui_core.h": '#pragma once\n',
    "controller/include/controller/setup_part.h": '#pragma once\n#include "controller/gui_core.h"\n',
    "controller/include/controller/sources_part.h": '#pragma once\n#include "controller/gui_core.h"\n',
    "controller/setup/network_dialogs.cpp":
        '#include "setup/setup_dialogs.h"\n#include "setup_dialogs.h"\n#include "core/command_services.h"\n'
        '#include "controller/setup_part.h"\n#include "controller/gui_core.h"\n',
    "controller/sources/samba_lists.cpp": '#include "../core/command_services.h"\n#include "controller/sources_part.h"\n',
    "controller/sources/upnp_link.cpp": '#include "controller/gui_controller.h"\n',
    "controller/core/key_path.cpp": '#include "controller/gui_controller.h"\n#include "controller/setup_part.h"\n',
    "app/include/app/main_loop.h": '#pragma once\n#include "player/file_player.h"\n',
    "app/main_loop.cpp": '#include "app/main_loop.h"\n#include <stdio.h>\n',
    "dvbsub/src/intake.cpp": '#include "rmdef.h"\n#include "common/time_scale.h"\n',
}


def run(tree):
    with tempfile.TemporaryDirectory() as root:
        with open(os.path.join(root, "CMakeLists.txt"), "w") as f:
            f.write(CMAKE)
        for path, text in tree.items():
            full = os.path.join(root, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "w") as f:
                f.write(text)
        p = subprocess.run([sys.executable, CHECK, root], capture_output=True, text=True)
        return p.returncode, p.stdout


class CheckLayers(unittest.TestCase):
    def test_right_ways_pass(self):
        code, out = run(GOOD)
        self.assertEqual(code, 0, out)

    def test_wrong_ways_named_by_file_and_line(self):
        cases = [
            ("player up to app", "player/file_player.cpp",
             '#include <cstdio>\n#include "app/main_loop.h"\n', "player/file_player.cpp:2: \"app/main_loop.h\" belongs to app"),
            ("base up to player", "base/src/context.cpp",
             '#include "player/file_player.h"\n', "base/src/context.cpp:1: \"player/file_player.h\" belongs to player"),
            ("angle brackets count", "sdk/src/rua.cpp",
             '#include <base/context.h>\n', "sdk/src/rua.cpp:1: \"base/context.h\" belongs to base"),
            ("library beside kelvaro into base", "dvbsub/src/segments.cpp",
             '#include "base/context.h"\n', "dvbsub/src/segments.cpp:1: \"base/context.h\" belongs to base"),
            ("simulation control in a product file", "player/playback.cpp",
             '#include "sim/sim_core.h"\n', "player/playback.cpp:1: includes the simulation control"),
            ("controller feature into another feature", "controller/sources/samba_mount.cpp",
             '#include "core/command_services.h"\n#include "setup/setup_dialogs.h"\n',
             'controller/sources/samba_mount.cpp:2: "setup/setup_dialogs.h" is private to controller/setup/'),
            ("controller feature into another by a relative path", "controller/sources/samba_mount.cpp",
             '#include "../setup/setup_dialogs.h"\n',
             'controller/sources/samba_mount.cpp:1: "../setup/setup_dialogs.h" is private to controller/setup/'),
            ("controller feature into another in angle brackets", "controller/dvb/dvb_scan.cpp",
             '#include <setup/setup_dialogs.h>\n',
             'controller/dvb/dvb_scan.cpp:1: "setup/setup_dialogs.h" is private to controller/setup/'),
            ("controller core into a feature", "controller/core/key_path.cpp",
             '#include "setup/setup_dialogs.h"\n',
             'controller/core/key_path.cpp:1: "setup/setup_dialogs.h" is private to controller/setup/'),
            ("controller feature into the routers' header", "controller/setup/wireless_setup.cpp",
             '#include "controller/setup_part.h"\n#include "controller/gui_controller.h"\n',
             'controller/setup/wireless_setup.cpp:2: "controller/gui_controller.h" is for controller/core/'),
            ("controller feature into another's part", "controller/dvb/dvb_watch.cpp",
             '#include <controller/sources_part.h>\n',
             'controller/dvb/dvb_watch.cpp:1: "controller/sources_part.h" is the part of controller/sources/'),
            ("controller source outside the feature folders", "controller/loose.cpp",
             '#include "controller/gui_controller.h"\n', "controller/loose.cpp: lies outside the feature folders"),
        ]
        for name, path, text, expected in cases:
            with self.subTest(name):
                tree = dict(GOOD)
                tree[path] = text
                code, out = run(tree)
                self.assertEqual(code, 1, out)
                self.assertIn(expected, out)
                faults = [line for line in out.splitlines() if not line.startswith("check-layers:")]
                self.assertEqual(len(faults), 1, out)

    def test_the_project_tree_passes(self):
        root = os.path.join(os.path.dirname(CHECK), "..")
        p = subprocess.run([sys.executable, CHECK, root], capture_output=True, text=True)
        self.assertEqual(p.returncode, 0, p.stdout)


if __name__ == "__main__":
    unittest.main()
