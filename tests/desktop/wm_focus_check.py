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
        self.rig.env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"  # to read which tab is shown
        self.rig.start_window_manager()
        profile = self.rig.profile(self.rig.start_vault())
        self.rig.start_player("--profile", profile)
        wait_for("the window manager to focus the player", lambda: self.rig.active_window() == self.rig.window, 20)
        self.rig.wait_for_catalog()
        self.assertEqual(self.rig.selected_tab(), "home")

        # No click anywhere: the keys go through the X server to the focused window.
        self.rig.keys("ctrl+2")
        wait_for("the search tab", lambda: self.rig.selected_tab() == "search", 10)
        self.rig.keys("ctrl+1")
        wait_for("the home tab", lambda: self.rig.selected_tab() == "home", 10)

        self.rig.play_first_search_result("golden")
        self.assertIn("golden", self.rig.title().lower())
        self.rig.keys("space")
        wait_for("Space to pause", lambda: self.rig.status() == "Paused", 10)
        self.rig.keys("space")
        wait_for("Space to play again", lambda: self.rig.status() == "Playing", 10)

if __name__ == "__main__":
    unittest.main(verbosity=2)
