#!/usr/bin/python3
"""Two Velmo desktops side by side on one team server: a move on one shows on the other.

Starts velmo-server on a fresh database of the PostgreSQL server given with --pg,
then two desktops on it, each with its own data folder, in one Xvfb screen (left
and right, 1200 px wide each), and drives both through the accessibility bus
only:

  - Ann signs up on the left desktop, Ben on the right one;
  - Ann creates a department, a project and a task, and makes Ben a member;
  - Ben opens the project from "Shared with me" and sees the task in TO DO;
  - Ann moves the task to IN PROGRESS from its menu;
  - the script waits until Ben's IN PROGRESS column holds the card, without Ben
    reopening anything, and reports how long that took.

Screenshots of both desktops (before.png, after.png) and the logs go to --out.

Usage:
    scripts/two-desktops.py --pg "host=/tmp/pg port=5432 user=postgres dbname=postgres"
        [--binary build/dev/src/velmo/velmo] [--server build/dev/src/server/velmo-server]
        [--out /tmp/velmo-two-desktops]

Needs what scripts/dump-accessibility-tree.py needs, plus wmctrl and psql.
"""

import argparse
import importlib.util
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
WIDTH, HEIGHT = 1200, 1040

_spec = importlib.util.spec_from_file_location("a11y_walk", os.path.join(ROOT, "scripts/dump-accessibility-tree.py"))
a11y = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(a11y)
wait_for = a11y.wait_for


def parse_args():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--pg", required=True, help="libpq connection string of a PostgreSQL server to use")
    parser.add_argument("--binary", default=os.path.join(ROOT, "build/dev/src/velmo/velmo"))
    parser.add_argument("--server", default=os.path.join(ROOT, "build/dev/src/server/velmo-server"))
    parser.add_argument("--out", default="/tmp/velmo-two-desktops")
    parser.add_argument("--inside", action="store_true", help=argparse.SUPPRESS)
    return parser.parse_args()


def relaunch_inside_display(args):
    command = [
        "xvfb-run", "-a", "-s", f"-screen 0 {2 * WIDTH}x{HEIGHT + 40}x24",
        "dbus-run-session", "--", sys.executable, os.path.abspath(__file__),
        "--pg", args.pg, "--binary", args.binary, "--server", args.server, "--out", args.out, "--inside",
    ]
    return subprocess.call(command)


class Server:
    """velmo-server on a database of its own, on a free loopback port."""

    def __init__(self, args):
        self.args = args
        self.database = f"velmo_two_desktops_{os.getpid()}"

    def psql(self, sql):
        subprocess.check_call(["psql", "-q", "-d", self.args.pg, "-c", sql], stdout=subprocess.DEVNULL)

    def start(self):
        self.psql(f"CREATE DATABASE {self.database}")
        connection = re.sub(r"dbname=\S+", f"dbname={self.database}", self.args.pg)
        self.config = os.path.join(self.args.out, "velmo-server.conf")
        with open(self.config, "w") as out:
            out.write(f'[server]\nlisten = 127.0.0.1\nport = 0\n[database]\nconnection = "{connection}"\n')
        self.log = open(os.path.join(self.args.out, "velmo-server.log"), "w+")
        self.process = subprocess.Popen([self.args.server, "--config", self.config],
                                        stdout=subprocess.PIPE, stderr=self.log, text=True)
        line = self.process.stdout.readline()
        match = re.search(r"listening on ([\d.]+):(\d+)", line)
        if not match:
            raise RuntimeError(f"velmo-server did not start: {line!r}")
        self.url = f"http://{match.group(1)}:{match.group(2)}"

    def stop(self):
        if getattr(self, "process", None) and self.process.poll() is None:
            self.process.terminate()
            self.process.wait(10)
        try:
            self.psql(f"DROP DATABASE IF EXISTS {self.database}")
        except subprocess.CalledProcessError:
            pass


class Desktop(a11y.Session):
    """One Velmo desktop on the server, placed at the left or the right of the screen."""

    def __init__(self, args, name, server_url, left):
        super().__init__(args)
        self.name = name
        self.server_url = server_url
        self.left = left

    def start(self):
        self.launch_app(f"velmo-{self.name.lower()}", ["--server", self.server_url])

    def stop(self):
        self.stop_app()

    def window_id(self):
        listing = subprocess.run(["wmctrl", "-lp"], capture_output=True, text=True).stdout
        for line in listing.splitlines():
            fields = line.split()
            if len(fields) > 2 and fields[2] == str(self.app_process.pid):
                return fields[0]
        return None

    def place(self):
        """Takes the window out of its maximised state and puts it on its half of the screen."""
        window = wait_for(self.window_id, f"{self.name}'s window")
        subprocess.check_call(["wmctrl", "-i", "-r", window, "-b", "remove,maximized_vert,maximized_horz"])
        x = 0 if self.left else WIDTH
        subprocess.check_call(["wmctrl", "-i", "-r", window, "-e", f"0,{x},0,{WIDTH},{HEIGHT}"])

    def sign_up(self, full_name, email, password):
        self.wait_find("the sign-in screen", contains="Welcome to Velmo")
        self.settle()
        self.place()
        self.settle()
        self.press_named("Signup")
        self.wait_find("the sign-up box", contains="Sign up to continue")
        self.fill("Name", full_name)
        self.fill("Email", email)
        self.fill("Password", password)
        self.fill("Confirm password", password)
        signup = [n for _, n in self.walk() if n.get_role_name() == "push button" and n.get_name() == "Signup"]
        self.press(signup[-1])
        self.wait_find("the departments screen", contains="HOME")
        self.settle()

    def column_holds(self, column, title):
        """Whether the board's list named `column` shows a card named `title`."""
        for _, node in self.walk():
            try:
                if node.get_name() != column or node.get_role_name() not in ("list", "table", "tree"):
                    continue
                return any((child.get_name() or "") == title for child in self.children(node))
            except Exception:
                continue
        return False


def screenshot(out, name):
    subprocess.check_call(["import", "-window", "root", os.path.join(out, name)], stderr=subprocess.DEVNULL)
    print(f"screenshot {name}")


def run(args):
    os.makedirs(args.out, exist_ok=True)
    launcher = next((p for p in ("/usr/libexec/at-spi-bus-launcher", "/usr/lib/at-spi2-core/at-spi-bus-launcher")
                     if os.path.exists(p)), None)
    if launcher is None:
        raise RuntimeError("at-spi-bus-launcher not found: install at-spi2-core")
    bus = subprocess.Popen([launcher, "--launch-immediately"])
    # The desktops keep their sessions in the system keychain: an unlocked keyring of
    # this session's own, in a throw-away home, so that no password prompt appears.
    keyring_home = tempfile.mkdtemp(prefix="velmo-keyring-")
    os.makedirs(os.path.join(keyring_home, "runtime"), mode=0o700)
    os.environ.update({"HOME": keyring_home, "XDG_RUNTIME_DIR": os.path.join(keyring_home, "runtime"),
                       "XDG_DATA_HOME": os.path.join(keyring_home, "data")})
    subprocess.run(["gnome-keyring-daemon", "--unlock", "--components=secrets"], input=b"velmo-two-desktops",
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
    wm = subprocess.Popen(["openbox"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    server = Server(args)
    ann = ben = None
    try:
        server.start()
        print(f"velmo-server at {server.url}")
        ann = Desktop(args, "Ann", server.url, left=True)
        ann.start()
        ann.sign_up("Ann Archer", "ann@example.com", "telescope1")
        ben = Desktop(args, "Ben", server.url, left=False)
        ben.start()
        ben.sign_up("Ben Baker", "ben@example.com", "telescope2")

        # Ann: a department, a project, a task.
        ann.press(ann.wait_find("the plus icon", role="push button", name="Create department"))
        ann.settle()
        ann.type_into(ann.dialog_fields()[0], "Optics")
        ann.press_named("Create")
        ann.press(ann.wait_find("the department tile", role="push button", name="Optics"))
        ann.wait_find("the projects screen", contains="first project")
        ann.settle()
        ann.press(ann.wait_find("the plus icon", role="push button", name="Create project"))
        ann.settle()
        fields = ann.dialog_fields()
        ann.type_into(fields[0], "Lens")
        ann.type_into(fields[1], "A lens for the telescope")
        ann.press_named("Create")
        ann.press(ann.wait_find("the project tile", role="push button", contains="Lens"))
        ann.wait_find("the board", contains="Task board")
        ann.settle(2)
        ann.press(ann.wait_find("the TO DO plus icon", role="push button", name="Add task to TO DO"))
        ann.settle()
        ann.type_into(ann.dialog_fields()[0], "Grind the mirror")
        ann.press_named("Add Task")
        wait_for(lambda: ann.column_holds("TO DO", "Grind the mirror"), "the task on Ann's board")

        # Ann makes Ben a member.
        ann.press_named("ADD PROJECT MEMBERS")
        ann.wait_find("the members page", contains="Added projects members will be listed here")
        ann.settle()
        ann.press_named("Manage project members")
        ann.settle()
        ann.click(ann.wait_find("Ben's row", contains="Ben Baker", role="list item"))
        ann.settle(0.5)
        ann.press_named("Done")
        ann.wait_find("the updated members page", contains="Other members")
        ann.press(ann.wait_find("the back arrow", role="push button", name="Back"))
        ann.wait_find("the board", contains="Task board")

        # Ben: the project appears under "Shared with me" while the screen is open.
        ben.press(ben.wait_find("the Shared with me tile", role="push button", name="Shared with me"))
        ben.press(ben.wait_find("the shared project tile", role="push button", contains="Lens"))
        ben.wait_find("the board", contains="Task board")
        wait_for(lambda: ben.column_holds("TO DO", "Grind the mirror"), "the task on Ben's board")
        wait_for(lambda: not ann.find(contains="Members updated successfully"), "the snack bar to go")
        ann.settle(0.5)
        screenshot(args.out, "before.png")

        # Ann moves the card; Ben's board follows without reopening.
        card = wait_for(lambda: ann.find(role="list item", name="Grind the mirror"), "Ann's card")
        names = ann.actions(card)
        menu = next((i for i, n in enumerate(names) if "menu" in n.lower()), None)
        if menu is None:
            raise RuntimeError(f"the card offers no menu action: {names}")
        card.get_action_iface().do_action(menu)
        # Qt leaves pop-up menus out of the application's children (screen readers
        # follow them by their focus events), so the entry is chosen by keyboard:
        # the menu has the focus, and its first entry is "Add to Inprogress".
        time.sleep(0.5)
        started = time.monotonic()
        subprocess.check_call(["xdotool", "key", "Down", "Return"])
        wait_for(lambda: ann.column_holds("IN PROGRESS", "Grind the mirror"), "the move on Ann's board")
        wait_for(lambda: ben.column_holds("IN PROGRESS", "Grind the mirror"), "the move on Ben's board", seconds=10)
        seen = time.monotonic() - started
        ben.settle(0.5)
        screenshot(args.out, "after.png")
        print(f"the move reached Ben's board {seen:.2f} s after Ann chose it "
              f"(read over the accessibility bus, polled every 0.1 s)")
    finally:
        for desktop in (ben, ann):
            if desktop:
                desktop.stop()
        server.stop()
        for process in (wm, bus):
            if process.poll() is None:
                process.terminate()
        shutil.rmtree(keyring_home, ignore_errors=True)  # the keyring daemon ends with the session bus
    return 0


def main():
    args = parse_args()
    if not args.inside:
        return relaunch_inside_display(args)
    return run(args)


if __name__ == "__main__":
    sys.exit(main())
