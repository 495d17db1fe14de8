#!/usr/bin/env python3
"""The player as a person meets it under a window manager: the window opens focused, and keys
sent through the X server work at once, with no click into the window first."""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from playerrig import PlayerRig, wait_for  # noqa: E402

BUILD = sys.argv.pop(1)
SOURCE = sys.argv.pop(1)


class KeysWithoutAClick(unittest.TestCase):
    def setUp(self):
        self.rig = PlayerRig(BUILD, SOURCE)
        self.addCleanup(self.rig.close)

    def test_window_opens_focused_and_takes_keys(self):
        self.rig.start_window_manager()
        profile = self.rig.profile(self.rig.start_vault())
        self.rig.start_player("--profile", profile)
        wait_for("the window manager to focus the player", lambda: self.rig.active_window() == self.rig.window, 20)
        self.rig.wait_for_catalog()

        # Ctrl+2 shows the search tab with its field ready for typing.
        self.rig.keys("ctrl+2")
        self.rig.type("golden")
        self.rig.keys("Down", "Return")
        wait_for("a found song playing", lambda: self.rig.status() == "Playing", 30)
        self.assertIn("golden", self.rig.title().lower())

        self.rig.keys("space")
        wait_for("Space to pause", lambda: self.rig.status() == "Paused", 10)
        self.rig.keys("space")
        wait_for("Space to play again", lambda: self.rig.status() == "Playing", 10)


if __name__ == "__main__":
    unittest.main(verbosity=2)
