#!/usr/bin/env python3
"""One player per session, tried with the real program under a window manager: a second start
hands over and exits, bringing the first forward; the desktop entry's actions reach the running
player; a start naming another vault profile is refused; MPRIS Raise brings the window back."""
import configparser
import os
import shlex
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from playerrig import PlayerRig, run, wait_for  # noqa: E402

BUILD = sys.argv.pop(1)
SOURCE = sys.argv.pop(1)


class SingleInstance(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.rig = PlayerRig(BUILD, SOURCE)
        cls.rig.start_window_manager()
        cls.port = cls.rig.start_vault()
        cls.profile = cls.rig.profile(cls.port)
        cls.player = cls.rig.start_player("--profile", cls.profile)
        cls.rig.wait_for_catalog()

    @classmethod
    def tearDownClass(cls):
        cls.rig.close()

    def later_start(self, *arguments, env=None):
        return run(self.rig.binary, *arguments, env=env or self.rig.env, timeout=60)

    def assert_player_comes_forward(self):
        wait_for("the player's window active", lambda: self.rig.active_window() == self.rig.window, 15)

    def test_second_start_hands_over_and_brings_the_player_forward(self):
        other = self.rig.take_focus_away()
        # As a launcher starts it: with a startup id whose time is the click's.
        env = dict(self.rig.env, DESKTOP_STARTUP_ID="test-launch_TIME0")
        result = self.later_start(env=env)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assert_player_comes_forward()
        self.assertIsNone(self.player.poll())
        other.terminate()

    def test_desktop_entry_actions_reach_the_running_player(self):
        entry = configparser.ConfigParser(interpolation=None)
        entry.optionxform = str
        entry.read(os.path.join(SOURCE, "desktop", "org.aurelin.Aurelin.desktop"))
        actions = {}
        for name in entry["Desktop Entry"]["Actions"].strip(";").split(";"):
            command = shlex.split(entry[f"Desktop Action {name}"]["Exec"])
            self.assertEqual(command[0], "aurelin")
            actions[name] = [self.rig.binary, *command[1:]]
        self.assertEqual(set(actions), {"PlayPause", "Next", "Previous"})

        if self.rig.status() != "Playing":
            self.rig.keys("ctrl+1")
            self.rig.play_first_search_result("golden")
        first = self.rig.title()

        self.assertEqual(run(*actions["PlayPause"], env=self.rig.env, timeout=60).returncode, 0)
        wait_for("paused", lambda: self.rig.status() == "Paused", 15)
        self.assertEqual(run(*actions["PlayPause"], env=self.rig.env, timeout=60).returncode, 0)
        wait_for("playing again", lambda: self.rig.status() == "Playing", 15)
        self.assertEqual(run(*actions["Next"], env=self.rig.env, timeout=60).returncode, 0)
        wait_for("the next song", lambda: self.rig.title() not in ("", first), 15)
        # Past its first seconds a song starts again on "previous". The later start returns once
        # the running player has acted, so the song is then nearer its start than before.
        wait_for("the next song past its first seconds", lambda: self.rig.position() > 4.0, 30)
        before = self.rig.position()
        self.assertEqual(run(*actions["Previous"], env=self.rig.env, timeout=60).returncode, 0)
        wait_for("the song started again", lambda: self.rig.position() < before, 5)
        self.assertIsNone(self.player.poll())

    def test_start_with_another_profile_is_refused(self):
        other = self.rig.profile(self.port, "other-profile")
        result = self.later_start("--profile", other)
        self.assertEqual(result.returncode, 1)
        self.assertIn(f"another Aurelin is running with the vault profile {self.profile}", result.stderr)
        self.assertIn(other, result.stderr)
        self.assertIsNone(self.player.poll())

    def test_mpris_raise_brings_the_player_forward(self):
        other = self.rig.take_focus_away()
        result = run("gdbus", "call", "--session", "--dest", "org.mpris.MediaPlayer2.aurelin", "--object-path",
                     "/org/mpris/MediaPlayer2", "--method", "org.mpris.MediaPlayer2.Raise")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assert_player_comes_forward()
        other.terminate()


if __name__ == "__main__":
    unittest.main(verbosity=2)
