#!/usr/bin/env python3
"""The player as a screen reader meets it: on every tab, on the now-playing screen and its queue,
in a song's menu, the details sheet, the playlist picker and its prompt, every button, check box,
slider and list item it shows has a name; "play" and a settings switch work through their
accessible actions."""
import os
import sys
import time
import unittest

import pyatspi
from gi.repository import GLib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from playerrig import PlayerRig, wait_for  # noqa: E402

BUILD = sys.argv.pop(1)
SOURCE = sys.argv.pop(1)

# What a person operates, so what must say what it is.
OPERABLE = {pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_TOGGLE_BUTTON, pyatspi.ROLE_CHECK_BOX, pyatspi.ROLE_RADIO_BUTTON,
            pyatspi.ROLE_SLIDER, pyatspi.ROLE_LIST_ITEM, pyatspi.ROLE_PAGE_TAB, pyatspi.ROLE_MENU_ITEM,
            pyatspi.ROLE_CHECK_MENU_ITEM}


def showing(node):
    try:
        return node.getState().contains(pyatspi.STATE_SHOWING)
    except Exception:
        return False


def walk(node, depth=0):
    """Every node shown under node; hidden branches are skipped."""
    if depth > 60:
        return
    for index in range(node.childCount):
        child = node.getChildAtIndex(index)
        if child is None or not showing(child):
            continue
        yield child
        yield from walk(child, depth + 1)


def describe(node):
    path = []
    while node is not None and len(path) < 6:
        path.append(f"{node.getRoleName()}:{node.name!r}")
        node = node.parent
    return " < ".join(path)


def press(node):
    """Its press action. A player busy drawing the screen the press opens may answer after the
    bus gives up waiting; what the press did is checked afterwards either way."""
    action = node.queryAction()
    names = [action.getName(index) for index in range(action.nActions)]
    try:
        action.doAction(names.index("Press") if "Press" in names else 0)
    except GLib.GError:
        pass


class ScreenReader(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.rig = PlayerRig(BUILD, SOURCE)
        cls.rig.env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"
        # Escape closes what the screen reader opened, as it does for a person at the keyboard.
        cls.rig.start_window_manager()
        profile = cls.rig.profile(cls.rig.start_vault())
        cls.rig.start_player("--profile", profile)
        cls.rig.wait_for_catalog()
        cls.app = wait_for("the player on the accessibility bus", cls.find_app, 30)

    @classmethod
    def tearDownClass(cls):
        cls.rig.close()

    @staticmethod
    def find_app():
        for app in pyatspi.Registry.getDesktop(0):
            if app is not None and app.name == "Aurelin":
                return app
        return None

    def find(self, role, name, timeout=10):
        def look():
            # A player busy drawing may miss a reply; the next round asks again.
            try:
                for node in walk(self.app):
                    if node.getRole() == role and node.name == name:
                        return node
            except GLib.GError:
                pass
            return None
        return wait_for(f"{pyatspi.Role(role)} {name!r}", look, timeout, 0.5)

    def find_role(self, role, what, timeout=10):
        """Every shown node of a role, once there is at least one."""
        def look():
            try:
                return [node for node in walk(self.app) if node.getRole() == role]
            except GLib.GError:
                return None
        return wait_for(what, look, timeout, 0.5)

    def gone(self, role, name, timeout=10):
        def look():
            try:
                return not any(node.getRole() == role and node.name == name for node in walk(self.app))
            except GLib.GError:
                return False
        wait_for(f"{pyatspi.Role(role)} {name!r} to go", look, timeout, 0.5)

    def assert_everything_named(self, where):
        unnamed = [describe(node) for node in walk(self.app)
                   if node.getRole() in OPERABLE and not (node.name or "").strip()]
        self.assertEqual(unnamed, [], f"unnamed controls on {where}")

    def test_1_every_tab_names_its_controls(self):
        self.assertEqual(self.app.name, "Aurelin")
        windows = [node for node in self.app if node.getRole() == pyatspi.ROLE_FRAME]
        self.assertEqual([w.name for w in windows], ["Aurelin"])
        for tab in ("home", "search", "library", "settings"):
            with self.subTest(tab=tab):
                press(self.find(pyatspi.ROLE_PAGE_TAB, tab))
                time.sleep(1.5)
                self.assert_everything_named(f"the {tab} tab")

    def test_2_rows_read_title_and_artist_and_play(self):
        press(self.find(pyatspi.ROLE_PAGE_TAB, "search"))
        field = wait_for("the search field", lambda: next(
            (n for n in walk(self.app) if n.getRole() in (pyatspi.ROLE_ENTRY, pyatspi.ROLE_TEXT)), None), 10, 0.5)
        self.assertTrue(field.name, "the search field has no name")
        press(self.find(pyatspi.ROLE_PUSH_BUTTON, "all music"))
        rows = wait_for("the songs listed", lambda: [n for n in walk(self.app)
                                                     if n.getRole() == pyatspi.ROLE_LIST_ITEM], 15, 0.5)
        time.sleep(1.0)
        self.assert_everything_named("the list of all music")
        # The title, then who sings it.
        for row in rows:
            self.assertRegex(row.name, r".+, .+")
        title = rows[0].name.split(", ")[0]
        press(rows[0])
        wait_for("the song playing", lambda: self.rig.status() == "Playing", 30)
        self.assertEqual(self.rig.title(), title)

    def test_3_now_playing_names_its_controls_and_plays(self):
        if self.rig.status() not in ("Playing", "Paused"):
            self.skipTest("nothing is playing: the search case failed")
        press(self.find(pyatspi.ROLE_PUSH_BUTTON, "now playing"))
        time.sleep(1.5)
        self.assert_everything_named("the now-playing screen")
        slider = self.find(pyatspi.ROLE_SLIDER, "position")
        value = slider.queryValue()
        self.assertEqual(value.minimumValue, 0)
        self.assertGreater(value.maximumValue, 0)

        press(self.find(pyatspi.ROLE_PUSH_BUTTON, "pause"))
        wait_for("paused", lambda: self.rig.status() == "Paused", 15)
        press(self.find(pyatspi.ROLE_PUSH_BUTTON, "play"))
        wait_for("playing through the accessible action", lambda: self.rig.status() == "Playing", 15)

        # The queue over the player: its rows read as songs, its handles say what they do.
        press(self.find(pyatspi.ROLE_PUSH_BUTTON, "queue"))
        rows = self.find_role(pyatspi.ROLE_LIST_ITEM, "the queue's rows")
        time.sleep(1.0)
        self.assert_everything_named("the queue")
        for row in rows:
            self.assertRegex(row.name, r".+, .+")
        self.rig.keys("Escape")
        self.gone(pyatspi.ROLE_PUSH_BUTTON, "reorder")
        self.rig.keys("Escape")
        self.gone(pyatspi.ROLE_SLIDER, "position")

    def test_4_a_songs_menu_its_sheets_and_the_picker_name_their_controls(self):
        press(self.find(pyatspi.ROLE_PAGE_TAB, "search"))
        press(self.find(pyatspi.ROLE_PUSH_BUTTON, "all music"))
        self.find_role(pyatspi.ROLE_LIST_ITEM, "the songs listed", 15)
        press(self.find(pyatspi.ROLE_PUSH_BUTTON, "more"))
        entries = self.find_role(pyatspi.ROLE_MENU_ITEM, "the song's menu")
        self.assert_everything_named("a song's menu")
        self.assertIn("track details", [entry.name for entry in entries])

        press(self.find(pyatspi.ROLE_MENU_ITEM, "track details"))
        self.gone(pyatspi.ROLE_MENU_ITEM, "track details")
        time.sleep(1.5)  # the sheet slides up
        self.assert_everything_named("the details sheet")
        self.rig.keys("Escape")
        time.sleep(1.0)

        press(self.find(pyatspi.ROLE_PUSH_BUTTON, "more"))
        press(self.find(pyatspi.ROLE_MENU_ITEM, "add to playlist"))
        new_playlist = self.find(pyatspi.ROLE_PUSH_BUTTON, "new playlist")
        time.sleep(1.0)
        self.assert_everything_named("the playlist picker")
        press(new_playlist)
        self.find(pyatspi.ROLE_PUSH_BUTTON, "create")
        time.sleep(0.5)
        self.assert_everything_named("the new-playlist prompt")
        press(self.find(pyatspi.ROLE_PUSH_BUTTON, "cancel"))
        self.gone(pyatspi.ROLE_PUSH_BUTTON, "create")
        self.rig.keys("Escape")
        self.gone(pyatspi.ROLE_PUSH_BUTTON, "new playlist")

    def test_5_a_settings_switch_toggles_through_its_action(self):
        press(self.find(pyatspi.ROLE_PAGE_TAB, "settings"))
        switch = self.find(pyatspi.ROLE_CHECK_BOX, "shuffle")
        before = switch.getState().contains(pyatspi.STATE_CHECKED)
        press(switch)
        wait_for("the switch to turn", lambda: switch.getState().contains(pyatspi.STATE_CHECKED) != before, 10, 0.5)
        wait_for("the desktop to hear of it",
                 lambda: self.rig.shuffle() == ("On" if not before else "Off"), 10, 0.5)
        press(switch)
        wait_for("the switch to turn back", lambda: switch.getState().contains(pyatspi.STATE_CHECKED) == before, 10, 0.5)


if __name__ == "__main__":
    unittest.main(verbosity=2)
