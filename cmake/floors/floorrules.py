"""The floor rule kelvo_check_floors wrote (cmake/KelvoFloors.cmake tells it),
and what it says of one include edge."""
import glob
import os


def parse_floor(entry):
    parts = entry.split(":")
    uses = [item for item in parts[1].split(",") if item]
    test_uses = [item for item in parts[2].split(",") if item] if len(parts) > 2 else []
    return parts[0], uses, test_uses


def read_rules(folder):
    rules = [Rules(path) for path in sorted(glob.glob(os.path.join(folder, "*.rules")))]
    if not rules:
        raise SystemExit(f"floor-check: no rules in {folder}: configure first")
    return rules


def in_tests(path):
    return "tests" in path.split("/")[:-1]


class Rules:
    def __init__(self, path):
        values = {"floors": [], "no_widgets": [], "free": [], "widgets_dir": []}
        for line in open(path, encoding="utf-8"):
            key, _, value = line.rstrip("\n").partition(" ")
            if key in values:
                values[key].append(value)
            else:
                values[key] = value
        self.root = os.path.realpath(values["root"])
        self.source = os.path.realpath(values["source"])
        self.build = os.path.realpath(values["build"])
        self.prefix = values.get("prefix", "")
        self.include_prefix = values.get("include_prefix", "")
        self.program = bool(self.include_prefix)
        self.uses, self.test_uses = {}, {}
        for entry in values["floors"] + values["free"]:
            name, uses, test_uses = parse_floor(entry)
            self.uses[name], self.test_uses[name] = uses, test_uses
        self.floors = [parse_floor(entry)[0] for entry in values["floors"]]
        self.free = [parse_floor(entry)[0] for entry in values["free"]]
        self.no_widgets = set(values["no_widgets"])
        self.widgets_dirs = [os.path.realpath(d) for d in values["widgets_dir"]]

    def file_name(self, path):
        """A file's path below the root, or None for one outside the tree."""
        if path.startswith(self.build + "/") or not path.startswith(self.root + "/"):
            return None
        return path[len(self.root) + 1:]

    def floor_of(self, name, names=None):
        """The floor of a file or folder below the root: the deepest floor
        folder it lies in, or (for a program) the floor of its own folder."""
        names = self.floors if names is None else names
        if self.program:
            folder = os.path.dirname(name) or "."
            return folder if folder in names else None
        best = None
        for floor in names:
            if (name + "/").startswith(floor + "/") and len(floor) > len(best or ""):
                best = floor
        return best

    def owner_of(self, name):
        """The floor or free folder whose rule a file keeps, and whether it is
        test code (a tests/ folder, a free folder)."""
        if self.program:
            floor = self.floor_of(name)
            return floor, False
        owner = self.floor_of(name, self.floors + self.free)
        return owner, in_tests(name) or owner in self.free

    def allowed(self, floor, test):
        return [floor] + self.uses.get(floor, []) + (self.test_uses.get(floor, []) if test else [])

    def permits(self, own, test, other, name=None):
        """Whether floor own (its tests when test) may use floor other, or
        the one file name of it."""
        allowed = self.allowed(own, test)
        if other in allowed or name in allowed:
            return True
        return any((other + "/").startswith(used + "/") and used != own for used in allowed)

    def widget_header(self, path):
        for folder in self.widgets_dirs:
            if path.startswith(folder + "/"):
                return "<" + os.path.relpath(path, os.path.dirname(folder)) + ">"
        return None

    def widget_users(self, graph):
        """The files that reach a header of Qt Widgets, whatever includes them."""
        users = {path for path in graph for included in graph[path] if self.widget_header(included)}
        reverse = {}
        for includer, included in ((a, b) for a in graph for b in graph[a]):
            reverse.setdefault(included, set()).add(includer)
        pending = list(users)
        while pending:
            for includer in reverse.get(pending.pop(), ()):
                if includer not in users:
                    users.add(includer)
                    pending.append(includer)
        return users

    def subject(self, name):
        """How a checked file is named, or None for one that is not checked:
        outside every floor, or, for a program's own floors, its composition
        root, which builds the program above them (the tree's rule holds it
        to its folder's floor)."""
        if name is None or (self.program and os.path.basename(name) == "main.cpp"):
            return None
        owner, test = self.owner_of(name)
        return None if owner is None else (name, owner, test)

    def include_refusal(self, includer, included, widget_users, subject=None, role=""):
        """What one include breaks, as lines naming it (role tells how the
        subject came to include it)."""
        subject = subject or self.subject(includer)
        if subject is None:
            return []
        shown, own, test = subject if len(subject) == 3 else (*subject, False)
        head = f"{shown} (floor {own}{role}) includes"
        header = self.widget_header(included)
        if header:
            return [f"{head} {header} (Qt Widgets)"] if self.widgetless(own, test) else []
        name = self.file_name(included)
        if name is None:
            return []
        refusals = self.use_refusal(head, own, test, name)
        if self.widgetless(own, test) and included in widget_users:
            other, other_test = self.owner_of(name)
            if not self.widgetless(other, other_test):
                refusals.append(f"{head} {name}, which uses Qt Widgets")
        return refusals

    def widgetless(self, floor, test):
        return floor in self.no_widgets and not test

    def use_refusal(self, head, own, test, name):
        """What floor own (test code when test) breaks by using the file or
        target name (its floor found as for a file), named after head."""
        other, other_test = self.owner_of(name)
        if self.program and in_tests(name):
            return []  # the whole tree's rule holds tests apart
        if not self.program and other_test and not test:
            return [f"{head} {name} (test code)"]
        if other is None or other in self.free:
            if other is None and (not test or own in self.free):
                return [f"{head.replace(f' (floor {own})', '')} {name}, which is in no floor"]
            return []
        if own in self.free and name.startswith(own + "/"):
            return []
        if not self.permits(own, test, other, name):
            return [f"{head} {name} (floor {other})"]
        return []
