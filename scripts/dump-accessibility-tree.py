#!/usr/bin/python3
"""Dumps what a screen reader sees of Velmo's screens.

Starts Velmo on a fresh data folder under Xvfb with its own session bus and
accessibility bus, walks through the screens as a new user would (sign-up, a
department, a project, the board, the timeline, the profile drawer) by the
accessibility interfaces alone, and writes one dump per screen. Every control
that a person can act on but that has no name, and every clickable thing that
does not say it is a button, is listed as a problem at the end of each dump
and in problems.txt.

Usage:
    scripts/dump-accessibility-tree.py [--binary build/dev/src/velmo/velmo] [--out /tmp/velmo-a11y]

Needs xvfb, openbox, at-spi2-core, python3-pyatspi (gir1.2-atspi-2.0), xdotool
and imagemagick (for the screenshots next to the dumps).
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time
import warnings

warnings.filterwarnings("ignore", category=DeprecationWarning)

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# Roles a person acts on: each needs a name.
ACTIONABLE = {
    "push button", "toggle button", "check box", "radio button", "combo box", "text", "entry",
    "password text", "spin button", "slider", "menu item", "check menu item", "radio menu item",
    "link", "page tab", "list item", "table cell", "tree item", "scroll bar", "dial",
}
# Roles of the fields text is typed into.
TEXT_ROLES = {"text", "password text", "entry"}
# Roles that say nothing about what a thing is; a thing in one of them that can be pressed
# is a control in disguise.
VAGUE = {"unknown", "filler", "panel", "redundant object", "section", "grouping", "frame", "label"}


def state_has(node, state):
    return node.get_state_set().contains(state)


def parse_args():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--binary", default=os.path.join(ROOT, "build/dev/src/velmo/velmo"))
    parser.add_argument("--out", default="/tmp/velmo-a11y")
    parser.add_argument("--width", type=int, default=1920)
    parser.add_argument("--height", type=int, default=1080)
    parser.add_argument("--inside", action="store_true", help=argparse.SUPPRESS)
    return parser.parse_args()


def relaunch_inside_display(args):
    """Runs this script again under Xvfb and a private session bus."""
    command = [
        "xvfb-run", "-a", "-s", f"-screen 0 {args.width}x{args.height}x24",
        "dbus-run-session", "--", sys.executable, os.path.abspath(__file__),
        "--binary", args.binary, "--out", args.out,
        "--width", str(args.width), "--height", str(args.height), "--inside",
    ]
    return subprocess.call(command)


def wait_for(condition, what, seconds=30.0):
    """Polls a condition of the running program; fails with what was awaited."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        result = condition()
        if result:
            return result
        time.sleep(0.1)
    raise RuntimeError(f"timed out waiting for {what}")


class Session:
    def __init__(self, args):
        import gi
        gi.require_version("Atspi", "2.0")
        from gi.repository import Atspi
        self.Atspi = Atspi
        self.args = args
        self.problems = []
        os.makedirs(args.out, exist_ok=True)

    # ----- the program -----

    def start(self):
        launcher = next((p for p in ("/usr/libexec/at-spi-bus-launcher", "/usr/lib/at-spi2-core/at-spi-bus-launcher")
                         if os.path.exists(p)), None)
        if launcher is None:
            raise RuntimeError("at-spi-bus-launcher not found: install at-spi2-core")
        self.bus = subprocess.Popen([launcher, "--launch-immediately"])
        self.wm = subprocess.Popen(["openbox"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.launch_app()

    def launch_app(self, name="velmo", extra_args=()):
        """Starts Velmo on a fresh data folder in a throw-away home, its output in <out>/<name>.log."""
        self.home = tempfile.mkdtemp(prefix=f"{name}-a11y-")
        env = dict(os.environ)
        env.update({
            "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
            "QT_ACCESSIBILITY": "1",
            "QT_QPA_PLATFORM": "xcb",
            "HOME": self.home,
            "XDG_CONFIG_HOME": os.path.join(self.home, "config"),
            "XDG_DATA_HOME": os.path.join(self.home, "data"),
            "XDG_CACHE_HOME": os.path.join(self.home, "cache"),
        })
        log = open(os.path.join(self.args.out, f"{name}.log"), "w")
        self.app_process = subprocess.Popen(
            [self.args.binary, "--data-dir", os.path.join(self.home, "velmo-data"), *extra_args],
            env=env, stdout=log, stderr=subprocess.STDOUT)
        self.app = wait_for(self.find_app, f"{name} on the accessibility bus")

    @staticmethod
    def end(process):
        """Asks a running process to end, and kills it after ten seconds."""
        if process and process.poll() is None:
            process.terminate()
            try:
                process.wait(10)
            except subprocess.TimeoutExpired:
                process.kill()

    def stop(self):
        self.stop_app()
        for process in (getattr(self, "wm", None), getattr(self, "bus", None)):
            self.end(process)

    def stop_app(self):
        self.end(getattr(self, "app_process", None))
        if getattr(self, "home", None):
            shutil.rmtree(self.home, ignore_errors=True)

    def find_app(self):
        desktop = self.Atspi.get_desktop(0)
        for i in range(desktop.get_child_count()):
            child = desktop.get_child_at_index(i)
            if child is None:
                continue
            try:
                if child.get_process_id() == self.app_process.pid:
                    return child
            except Exception:
                continue
        return None

    # ----- reading the tree -----

    def children(self, node):
        out = []
        try:
            count = node.get_child_count()
        except Exception:
            return out
        for i in range(count):
            try:
                child = node.get_child_at_index(i)
            except Exception:
                child = None
            if child is not None:
                out.append(child)
        return out

    def showing(self, node):
        try:
            return node.get_state_set().contains(self.Atspi.StateType.SHOWING)
        except Exception:
            return False

    def walk(self, node=None, depth=0):
        """Yields (depth, node) for every showing node, depth first."""
        node = node or self.app
        yield depth, node
        for child in self.children(node):
            try:
                wanted = self.showing(child) or child.get_role_name() in ("frame", "window", "dialog")
            except Exception:  # gone while the screen changed
                continue
            if wanted:
                yield from self.walk(child, depth + 1)

    def actions(self, node):
        try:
            action = node.get_action_iface()
        except Exception:
            action = None
        if action is None:
            return []
        return [action.get_action_name(i) for i in range(action.get_n_actions())]

    def describe(self, node):
        role = node.get_role_name()
        name = node.get_name() or ""
        description = node.get_description() or ""
        states = []
        state_set = node.get_state_set()
        for state in ("FOCUSABLE", "FOCUSED", "CHECKED", "ENABLED", "EDITABLE"):
            if state_set.contains(getattr(self.Atspi.StateType, state)):
                states.append(state.lower())
        actions = self.actions(node)
        text = f"[{role}] \"{name}\""
        if description:
            text += f" ({description})"
        if states:
            text += " {" + ",".join(states) + "}"
        if actions:
            text += " actions=" + ",".join(actions)
        return text

    def problem_of(self, node):
        role = node.get_role_name()
        name = (node.get_name() or "").strip()
        actions = self.actions(node)
        enabled = node.get_state_set().contains(self.Atspi.StateType.ENABLED)
        if role in ACTIONABLE and not name and enabled:
            return "no name"
        if role in TEXT_ROLES and name and not any(c.isalnum() for c in name):
            return f"named by its placeholder '{name}', not by its label"
        if not name and state_has(node, self.Atspi.StateType.FOCUSABLE) and enabled:
            return "takes the keyboard focus but has no name"
        if role in VAGUE and any(a in ("press", "click", "activate", "Press") for a in actions):
            return f"can be pressed but its role is '{role}'"
        return None

    def dump(self, screen):
        lines = []
        problems = []
        for depth, node in self.walk():
            try:
                line = self.describe(node)
            except Exception as error:  # a node that went away mid-walk
                line = f"<gone: {error}>"
                node = None
            lines.append("  " * depth + line)
            if node is not None:
                problem = self.problem_of(node)
                if problem:
                    path = self.path_of(node)
                    problems.append(f"{screen}: {problem}: {line.strip()}  <- {path}")
        with open(os.path.join(self.args.out, f"{screen}.txt"), "w") as out:
            out.write("\n".join(lines) + "\n\nProblems:\n" + ("\n".join(problems) or "none") + "\n")
        subprocess.call(["import", "-window", "root", os.path.join(self.args.out, f"{screen}.png")],
                        stderr=subprocess.DEVNULL)
        self.problems.extend(problems)
        print(f"{screen}: {len(lines)} nodes, {len(problems)} problems")

    def path_of(self, node):
        names = []
        current = node.get_parent()
        while current is not None and current != self.app and len(names) < 6:
            label = current.get_name() or current.get_role_name()
            names.append(label)
            current = current.get_parent()
        return " / ".join(reversed(names))

    # ----- acting on the tree -----

    def find(self, role=None, name=None, contains=None):
        roles = TEXT_ROLES if role == "text" else {role}
        for _, node in self.walk():
            try:
                if role and node.get_role_name() not in roles:
                    continue
                node_name = node.get_name() or ""
                if name is not None and node_name != name:
                    continue
                if contains is not None and contains.lower() not in node_name.lower():
                    continue
                return node
            except Exception:
                continue
        return None

    def wait_find(self, what, **query):
        return wait_for(lambda: self.find(**query), what)

    def press(self, node):
        action = node.get_action_iface()
        names = self.actions(node)
        for wanted in ("press", "Press", "click", "activate", "Toggle", "toggle"):
            if wanted in names:
                action.do_action(names.index(wanted))
                return
        self.click(node)

    def click(self, node):
        component = node.get_component_iface()
        box = component.get_extents(self.Atspi.CoordType.SCREEN)
        x, y = box.x + box.width // 2, box.y + box.height // 2
        subprocess.check_call(["xdotool", "mousemove", str(x), str(y), "click", "1"])

    def type_into(self, node, text):
        editable = node.get_editable_text_iface()
        if editable is not None:
            editable.set_text_contents(text)
        else:
            self.click(node)
            subprocess.check_call(["xdotool", "type", "--delay", "20", text])

    def fill(self, name, text):
        self.type_into(self.wait_find(f"the field '{name}'", name=name, role="text"), text)

    def dialog_fields(self):
        """The text fields of the open dialog (the last ones in the tree), in order."""
        wait_for(lambda: self.find(role="text"), "a text field")
        fields = [n for _, n in self.walk() if n.get_role_name() in TEXT_ROLES]
        return fields

    def press_named(self, name, role="push button"):
        self.press(self.wait_find(f"the button '{name}'", role=role, name=name))

    def settle(self, seconds=1.5):
        # The program is a separate process: give its animations and loads a moment
        # before the tree is read.
        time.sleep(seconds)

    # ----- the walk through the screens -----

    def run(self):
        self.start()
        try:
            self.wait_find("the sign-in screen", contains="Welcome to Velmo")
            self.settle()
            self.dump("1-sign-in")

            self.press_named("Signup")
            self.wait_find("the sign-up box", contains="Sign up to continue")
            self.fill("Name", "Ada Lovelace")
            self.fill("Email", "ada@example.com")
            self.fill("Password", "analytical1")
            self.fill("Confirm password", "analytical1")
            self.dump("2-sign-up")
            signup = [n for _, n in self.walk() if n.get_role_name() == "push button" and n.get_name() == "Signup"]
            self.press(signup[-1])
            self.wait_find("the departments screen", contains="HOME")
            self.settle()
            self.dump("3-departments-empty")

            self.press(self.wait_find("the plus icon", role="push button", name="Create department"))
            self.settle()
            self.dump("4-create-department")
            self.type_into(self.dialog_fields()[0], "Optics")
            self.press_named("Create")
            self.wait_find("the new department tile", role="push button", name="Optics")
            self.settle()
            self.dump("5-departments")

            self.press_named("Optics")
            self.wait_find("the projects screen", contains="first project")
            self.settle()
            self.dump("6-projects-empty")
            self.press(self.wait_find("the plus icon", role="push button", name="Create project"))
            self.settle()
            self.dump("7-create-project")
            fields = self.dialog_fields()
            self.type_into(fields[0], "Lens")
            self.type_into(fields[1], "A lens for the telescope")
            self.press_named("Create")
            self.wait_find("the new project tile", role="push button", contains="Lens")
            self.settle()
            self.dump("8-projects")

            self.press(self.wait_find("the project tile", role="push button", contains="Lens"))
            self.wait_find("the board", contains="Task board")
            self.settle(3)
            self.dump("9-dashboard")

            self.press(self.wait_find("the profile button", role="push button", name="Profile"))
            self.settle()
            self.dump("10-profile-drawer")
            subprocess.call(["xdotool", "key", "Escape"])
            self.settle()

            self.press(self.wait_find("the timeline icon", role="push button", contains="timeline"))
            self.settle(3)
            self.dump("11-timeline")

            # The members page of a project with no other member, light and then dark.
            self.press(self.wait_find("the back arrow", role="push button", name="Back"))
            self.wait_find("the board", contains="Task board")
            self.settle()
            self.press_named("ADD PROJECT MEMBERS")
            self.wait_find("the members page", contains="Added projects members will be listed here")
            self.settle()
            self.dump("12-members-empty")
            self.press(self.wait_find("the profile button", role="push button", name="Profile"))
            self.settle()
            self.press(self.wait_find("the dark mode switch", role="check box", name="Dark mode"))
            subprocess.call(["xdotool", "key", "Escape"])
            self.settle()
            self.dump("13-members-empty-dark")
        finally:
            with open(os.path.join(self.args.out, "problems.txt"), "w") as out:
                out.write("\n".join(self.problems) + "\n")
            self.stop()
        print(f"dumps in {self.args.out}; {len(self.problems)} problems (problems.txt)")


def main():
    args = parse_args()
    if not args.inside:
        return relaunch_inside_display(args)
    Session(args).run()
    return 0


if __name__ == "__main__":
    sys.exit(main())
