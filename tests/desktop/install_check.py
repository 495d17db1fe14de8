#!/usr/bin/env python3
"""Installs the build into a scratch prefix and checks what the desktop reads from it: the menu
entry and the software centre's description pass their validators, the icon is there at every
size the icon theme looks up, and the installed player starts from the prefix alone."""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

BUILD = sys.argv.pop(1)
sys.argv.pop(1)  # the source folder: not needed here
DESKTOP_ID = "org.aurelin.Aurelin"
SIZES = (16, 32, 48, 64, 128, 256, 512)


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    if head[:8] != b"\x89PNG\r\n\x1a\n":
        return None
    return int.from_bytes(head[16:20], "big"), int.from_bytes(head[20:24], "big")


class InstallTree(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.mkdtemp(prefix="aurelin-install-")
        cls.prefix = os.path.join(cls.scratch, "prefix")
        subprocess.run(["cmake", "--install", BUILD, "--prefix", cls.prefix],
                       check=True, stdout=subprocess.DEVNULL)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.scratch)

    def share(self, *parts):
        return os.path.join(self.prefix, "share", *parts)

    def test_desktop_entry_validates(self):
        entry = self.share("applications", DESKTOP_ID + ".desktop")
        result = subprocess.run(["desktop-file-validate", entry], capture_output=True, text=True)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertEqual(result.stdout.strip(), "", "the validator reported hints")

    def test_metainfo_validates_strictly(self):
        metainfo = self.share("metainfo", DESKTOP_ID + ".metainfo.xml")
        result = subprocess.run(["appstreamcli", "validate", "--strict", "--no-net", metainfo],
                                capture_output=True, text=True)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)

    def test_icon_at_every_size(self):
        for size in SIZES:
            with self.subTest(size=size):
                png = self.share("icons", "hicolor", f"{size}x{size}", "apps", DESKTOP_ID + ".png")
                self.assertEqual(png_size(png), (size, size))
        svg = self.share("icons", "hicolor", "scalable", "apps", DESKTOP_ID + ".svg")
        with open(svg) as f:
            self.assertIn("<svg", f.read())

    def test_installed_player_starts_without_the_build_folder(self):
        binary = os.path.join(self.prefix, "bin", "aurelin")
        # Nothing the dynamic loader follows may lead back into the build.
        dynamic = subprocess.run(["readelf", "-d", binary], capture_output=True, text=True, check=True)
        for line in dynamic.stdout.splitlines():
            if "RPATH" in line or "RUNPATH" in line:
                self.assertNotIn(os.path.realpath(BUILD), line)
        # Moved away from where it was installed and run from elsewhere.
        moved = os.path.join(self.scratch, "elsewhere")
        os.makedirs(moved)
        shutil.copy2(binary, moved)
        result = subprocess.run([os.path.join(moved, "aurelin"), "--version"], cwd=self.scratch,
                                capture_output=True, text=True, timeout=60)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertRegex(result.stdout, r"^aurelin \d+\.\d+\n$")


if __name__ == "__main__":
    unittest.main(verbosity=2)
