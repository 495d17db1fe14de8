"""The real player started as a person starts it: a window manager on the virtual display, the
demo vault on a free port, a copy of the demo profile pointed at it, a scratch home, and the
installed-shape binary. Helpers read the player through MPRIS and the window manager and type
through the X server. Used by the desktop tests that need the whole program."""
import os
import re
import shutil
import subprocess
import tempfile
import time

MPRIS = "org.mpris.MediaPlayer2.aurelin"


def wait_for(what, check, timeout=30.0, step=0.2):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = check()
        if value:
            return value
        time.sleep(step)
    raise AssertionError(f"timed out waiting for {what}")


def run(*command, **kwargs):
    return subprocess.run(command, capture_output=True, text=True, **kwargs)


class PlayerRig:
    def __init__(self, build, source):
        self.build = build
        self.source = source
        self.binary = os.path.join(build, "src", "app", "aurelin")
        self.scratch = tempfile.mkdtemp(prefix="aurelin-rig-")
        self.processes = []
        home = os.path.join(self.scratch, "home")
        os.makedirs(home)
        self.env = dict(os.environ, HOME=home, XDG_DATA_HOME=os.path.join(home, "data"),
                        XDG_CONFIG_HOME=os.path.join(home, "config"), XDG_CACHE_HOME=os.path.join(home, "cache"),
                        QT_QPA_PLATFORM="xcb", ASAN_OPTIONS="detect_leaks=0")
        for name in ("DESKTOP_STARTUP_ID", "XDG_ACTIVATION_TOKEN"):
            self.env.pop(name, None)
        self.data_folder = os.path.join(home, "data", "Aurelin")

    # The pieces, in the order a test starts them.

    def start_window_manager(self):
        self.spawn(["openbox", "--sm-disable"])
        wait_for("the window manager", lambda: "window id" in run("xprop", "-root", "_NET_SUPPORTING_WM_CHECK").stdout)

    def start_vault(self):
        vault = subprocess.Popen([os.path.join(self.build, "tools", "demo-vault", "aurelin-demo-vault"), "--port", "0"],
                                 stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        self.processes.append(vault)
        line = vault.stdout.readline()
        match = re.search(r"127\.0\.0\.1:(\d+)", line)
        assert match, f"the demo vault said {line!r}"
        return int(match.group(1))

    def profile(self, port, name="profile"):
        """A copy of the demo profile whose hosts point at port."""
        folder = os.path.join(self.scratch, name)
        shutil.copytree(os.path.join(self.source, "profiles", "demo"), folder)
        path = os.path.join(folder, "profile.json")
        with open(path) as f:
            text = f.read()
        with open(path, "w") as f:
            f.write(text.replace("127.0.0.1:47810", f"127.0.0.1:{port}"))
        return folder

    def start_player(self, *arguments):
        player = self.spawn([self.binary, *arguments], stderr=subprocess.PIPE)
        wait_for("the player on the bus", lambda: self.bus_has(MPRIS) or player.poll() is not None, 90)
        assert player.poll() is None, player.stderr.read()
        self.window = wait_for("the player's window", lambda: self.window_of(player.pid), 60)
        return player

    def wait_for_catalog(self):
        """The catalog is in once the player has kept its copy."""
        wait_for("the catalog", lambda: os.path.exists(os.path.join(self.data_folder, "catalog.json")), 90)
        time.sleep(1.0)

    def spawn(self, command, **kwargs):
        process = subprocess.Popen(command, env=self.env, stdout=subprocess.DEVNULL,
                                   stderr=kwargs.pop("stderr", subprocess.DEVNULL), **kwargs)
        self.processes.append(process)
        return process

    def close(self):
        for process in reversed(self.processes):
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(timeout=20)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
            for stream in (process.stdout, process.stderr):
                if stream:
                    stream.close()
        shutil.rmtree(self.scratch, ignore_errors=True)

    # Reading and driving it.

    def bus_has(self, name):
        names = run("gdbus", "call", "--session", "--dest", "org.freedesktop.DBus", "--object-path",
                    "/org/freedesktop/DBus", "--method", "org.freedesktop.DBus.ListNames").stdout
        return f"'{name}'" in names

    def status(self):
        return run("playerctl", "-p", "aurelin", "status", env=self.env).stdout.strip()

    def title(self):
        return run("playerctl", "-p", "aurelin", "metadata", "title", env=self.env).stdout.strip()

    def shuffle(self):
        return run("playerctl", "-p", "aurelin", "shuffle", env=self.env).stdout.strip()

    def position(self):
        text = run("playerctl", "-p", "aurelin", "position", env=self.env).stdout.strip()
        return float(text) if text else 0.0

    def window_of(self, pid):
        found = run("xdotool", "search", "--onlyvisible", "--pid", str(pid), "--class", "Aurelin").stdout.split()
        return found[0] if found else None

    def active_window(self):
        return run("xdotool", "getactivewindow").stdout.strip()

    def keys(self, *names):
        for name in names:
            run("xdotool", "key", "--clearmodifiers", name)
            time.sleep(0.3)

    def type(self, text):
        run("xdotool", "type", "--delay", "80", text)

    def take_focus_away(self):
        """Another application's window comes up and takes the focus."""
        other = self.spawn(["xmessage", "-title", "elsewhere", "-geometry", "300x100+600+600", "elsewhere"])
        window = wait_for("another window", lambda: run("xdotool", "search", "--onlyvisible", "--name",
                                                        "^elsewhere$").stdout.split(), 20)[0]
        run("xdotool", "windowactivate", "--sync", window)
        wait_for("the other window focused", lambda: self.active_window() == window, 10)
        return other

    def accessible_app(self):
        """The player on the accessibility bus (the player must run with it switched on)."""
        import pyatspi

        def find():
            for app in pyatspi.Registry.getDesktop(0):
                if app is not None and app.name == "Aurelin":
                    return app
            return None
        return wait_for("the player on the accessibility bus", find, 30)

    def selected_tab(self):
        """The name of the tab the accessibility bus reports selected."""
        import pyatspi
        tabs = pyatspi.findAllDescendants(self.accessible_app(), lambda n: n.getRole() == pyatspi.ROLE_PAGE_TAB)
        chosen = [tab.name for tab in tabs if tab.getState().contains(pyatspi.STATE_SELECTED)]
        return chosen[0] if len(chosen) == 1 else None

    def play_first_search_result(self, query):
        """Ctrl+F, a query, down into the results, Enter: a song plays."""
        self.keys("ctrl+f")
        self.type(query)
        time.sleep(1.0)
        self.keys("Down", "Return")
        wait_for("a song playing", lambda: self.status() == "Playing", 30)
