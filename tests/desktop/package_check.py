#!/usr/bin/env python3
"""Builds the Debian package and checks that its dependencies bring everything the player needs:
the QML modules its scene imports (which the shared-library scan cannot see), every file the
running player maps (plugins, the audio library opened after the first frame, the icon font),
and that the package unpacks into a scratch root whose player starts."""
import glob
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

BUILD = sys.argv.pop(1)
SOURCE = sys.argv.pop(1)
QML_ROOT = subprocess.run(["qtpaths6", "--query", "QT_INSTALL_QML"], capture_output=True,
                          text=True).stdout.strip() or "/usr/lib/x86_64-linux-gnu/qt6/qml"


def dependency_names(field):
    """Every package a Depends field names, alternatives included."""
    names = set()
    for clause in field.split(","):
        for alternative in clause.split("|"):
            name = alternative.strip().split(" ")[0].split(":")[0]
            if name:
                names.add(name)
    return names


def owners(paths):
    """The installed package of each path, where dpkg knows one. With /usr merged, dpkg may know
    a library by its /lib name."""
    found = {}
    queries = {}
    for path in paths:
        queries[path] = path
        if path.startswith("/usr/lib/"):
            queries[path[len("/usr"):]] = path
    if not queries:
        return found
    result = subprocess.run(["dpkg", "-S", *sorted(queries)], capture_output=True, text=True)
    for line in result.stdout.splitlines():
        package, _, path = line.partition(": ")
        if path.strip() in queries:
            found[queries[path.strip()]] = package.split(":")[0].split(",")[0]
    return found


def scene_imports():
    modules = set()
    for qml in glob.glob(os.path.join(SOURCE, "src", "screens", "**", "*.qml"), recursive=True):
        with open(qml, encoding="utf-8") as f:
            for line in f:
                match = re.match(r"\s*import\s+([A-Za-z][\w.]*)", line)
                if match and match.group(1) != "Aurelin":
                    modules.add(match.group(1))
    return modules


def qmldir_closure(modules):
    """The qmldir files of the modules and of every module they import or depend on. A module
    without one on disk is built into the QML engine's library."""
    seen, files, todo = set(), set(), list(modules)
    while todo:
        module = todo.pop()
        if module in seen:
            continue
        seen.add(module)
        qmldir = os.path.join(QML_ROOT, *module.split("."), "qmldir")
        if not os.path.exists(qmldir):
            continue
        files.add(os.path.realpath(qmldir))
        with open(qmldir) as f:
            for line in f:
                words = line.split()
                if len(words) >= 2 and words[0] in ("import", "depends", "optional") and words[1] != "plugin":
                    todo.append(words[-2] if words[0] == "optional" else words[1])
    return files


class DebianPackage(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.mkdtemp(prefix="aurelin-deb-")
        out = os.path.join(cls.scratch, "out")
        subprocess.run(["cpack", "-G", "DEB", "--config", os.path.join(BUILD, "CPackConfig.cmake"), "-B", out],
                       check=True, stdout=subprocess.DEVNULL)
        debs = glob.glob(os.path.join(out, "aurelin_*.deb"))
        assert len(debs) == 1, debs
        cls.deb = debs[0]
        depends = subprocess.run(["dpkg-deb", "-f", cls.deb, "Depends"], capture_output=True, text=True,
                                 check=True).stdout
        cls.depends = dependency_names(depends)
        cls.root = os.path.join(cls.scratch, "root")
        subprocess.run(["dpkg-deb", "-x", cls.deb, cls.root], check=True)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.scratch)

    def dependency_closure(self):
        """Every package the Depends bring in, with the ones every Debian system has (Essential)."""
        essential = [line.split()[0] for line in subprocess.run(
            ["dpkg-query", "-W", "-f", "${Package} ${Essential}\\n"], capture_output=True, text=True,
            check=True).stdout.splitlines() if line.endswith(" yes")]
        roots = sorted(self.depends | set(essential))
        result = subprocess.run(
            ["apt-cache", "depends", "--recurse", "--no-recommends", "--no-suggests",
             "--no-conflicts", "--no-breaks", "--no-replaces", "--no-enhances", *roots],
            capture_output=True, text=True, check=True)
        closure = set(roots)
        for line in result.stdout.splitlines():
            match = re.match(r"\s*\|?(?:Pre)?Depends:\s*<?([^\s>:]+)", line)
            if match:
                closure.add(match.group(1))
            elif line.startswith("    ") and ":" not in line:
                closure.add(line.strip())  # a package providing the virtual one above
            elif line and not line[0].isspace():
                closure.add(line.strip().split(":")[0])
        return closure

    def test_every_imported_qml_module_is_a_direct_dependency(self):
        qmldirs = qmldir_closure(scene_imports())
        self.assertTrue(qmldirs, "no QML module found on disk")
        packages = owners(qmldirs)
        for qmldir in sorted(qmldirs):
            with self.subTest(qmldir=qmldir):
                self.assertIn(qmldir, packages, "no package owns it")
                self.assertTrue(packages[qmldir] in self.depends, f"{packages[qmldir]} is not a dependency")

    def test_the_package_lays_out_the_desktop_files(self):
        for path in ("usr/bin/aurelin",
                     "usr/share/applications/org.aurelin.Aurelin.desktop",
                     "usr/share/metainfo/org.aurelin.Aurelin.metainfo.xml",
                     "usr/share/icons/hicolor/scalable/apps/org.aurelin.Aurelin.svg",
                     "usr/share/icons/hicolor/48x48/apps/org.aurelin.Aurelin.png"):
            with self.subTest(path=path):
                self.assertTrue(os.path.isfile(os.path.join(self.root, path)))

    def test_dependencies_resolve_on_this_system(self):
        result = subprocess.run(["apt-get", "install", "--simulate", "--no-install-recommends", self.deb],
                                capture_output=True, text=True)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)

    def test_everything_the_running_player_maps_is_depended_on(self):
        binary = os.path.join(self.root, "usr", "bin", "aurelin")
        env = dict(os.environ, QT_QPA_PLATFORM="xcb", ASAN_OPTIONS="detect_leaks=0")
        player = subprocess.Popen([binary], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        mapped = set()
        try:
            # The audio library is opened after the first frame: wait for it.
            deadline = time.monotonic() + 60
            while time.monotonic() < deadline and player.poll() is None:
                with open(f"/proc/{player.pid}/maps") as f:
                    mapped = {line.split()[-1] for line in f if len(line.split()) >= 6 and line.split()[-1].startswith("/")}
                if any("libmpv" in path for path in mapped):
                    break
                time.sleep(0.5)
        finally:
            player.terminate()
            _, errors = player.communicate(timeout=30)
        self.assertTrue(any("libmpv" in path for path in mapped), errors.decode(errors="replace")[-2000:])
        system = {os.path.realpath(path) for path in mapped
                  if path.startswith("/usr/") and not path.startswith(self.root)}
        packages = owners(system)
        closure = self.dependency_closure()
        # Caches the system generates (the locale archive, the converters' index) belong to
        # no package; everything else must come from one the package pulls in.
        self.assertTrue(any("libQt6Quick" in path for path in packages), sorted(system))
        for path, package in sorted(packages.items()):
            with self.subTest(path=path):
                self.assertTrue(package in closure, f"{package} is not brought in by the package's dependencies")

    def test_unpacked_player_starts(self):
        result = subprocess.run([os.path.join(self.root, "usr", "bin", "aurelin"), "--version"],
                                capture_output=True, text=True, timeout=60)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertTrue(result.stdout.startswith("aurelin "))


if __name__ == "__main__":
    unittest.main(verbosity=2)
