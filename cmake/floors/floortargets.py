"""The targets as CMake's file API tells them (codemodel v2), with the links
each target wrote (<build>/floors/links.txt), and what the floor rule says of
their sources and links."""
import collections
import glob
import json
import os
import re
import subprocess


def codemodel_reply(build):
    """The codemodel of the last generate, generating again once when the
    query was written after it."""
    for attempt in range(2):
        indexes = sorted(glob.glob(os.path.join(build, ".cmake/api/v1/reply/index-*.json")))
        if indexes:
            reply = json.load(open(indexes[-1])).get("reply", {}).get("client-kelvo", {})
            if "codemodel-v2" in reply:
                folder = os.path.dirname(indexes[-1])
                return folder, json.load(open(os.path.join(folder, reply["codemodel-v2"]["jsonFile"])))
        if attempt == 0:
            subprocess.run(["cmake", build], check=True, stdout=subprocess.DEVNULL)
    raise SystemExit(f"floor-check: CMake wrote no codemodel in {build}")


class Target:
    def __init__(self, data, top, build):
        self.name = data["name"]
        self.type = data["type"]
        self.declared = os.path.realpath(os.path.join(top, data["paths"]["source"]))
        self.sources, self.objects_of = [], []
        for source in data.get("sources", []):
            path = os.path.realpath(os.path.join(top, source["path"]))
            owner = re.search(r"/CMakeFiles/([^/]+)\.dir/.*\.o$", path)
            if owner and path.startswith(build + "/"):
                self.objects_of.append(owner.group(1))
            elif not source.get("isGenerated"):
                self.sources.append(path)
        self.artifacts = [os.path.realpath(os.path.join(build, a["path"]))
                          for a in data.get("artifacts", [])]
        # Each library on the link line, with where its link was written.
        graph = data.get("backtraceGraph", {})
        self.fragments = []
        for fragment in data.get("link", {}).get("commandFragments", []):
            if fragment["role"] == "libraries" and fragment.get("backtrace") is not None:
                node = graph["nodes"][fragment["backtrace"]]
                self.fragments.append((os.path.realpath(os.path.join(build, fragment["fragment"])),
                                       os.path.join(top, graph["files"][node["file"]]),
                                       node.get("line", 0)))


class Codemodel:
    def __init__(self, build):
        folder, model = codemodel_reply(build)
        top = model["paths"]["source"]
        configuration = model["configurations"][0]
        self.targets = {}
        for entry in configuration["targets"]:
            data = json.load(open(os.path.join(folder, entry["jsonFile"])))
            self.targets[data["name"]] = Target(data, top, build)
        self.written, self.declared = collections.defaultdict(list), {}
        for line in open(os.path.join(build, "floors", "links.txt"), encoding="utf-8"):
            kind, name, value = line.rstrip("\n").split(" ", 2)
            if kind == "target":
                self.declared[name] = os.path.realpath(value)
            else:
                self.written[name].append(value)
        self.archives = {path: t.name for t in self.targets.values() for path in t.artifacts}
        self.libraries = {os.path.basename(path): name for path, name in self.archives.items()}
        self.read_wrappers()

    def read_wrappers(self):
        """What the imported targets no folder but their own sees wrap, from
        where the link lines say each library was written."""
        lines = {}
        for target in self.targets.values():
            for path, file, line in target.fragments:
                linked = self.archives.get(path)
                if linked is None or line < 1:
                    continue
                if file not in lines:
                    lines[file] = open(file, encoding="utf-8", errors="replace").read().split("\n")
                text = " ".join(lines[file][line - 1:line + 2])
                owner = re.match(r"\s*\w+\s*\(\s*(?:TARGET\s+)?([^\s)$]+)", text)
                wrapper = owner.group(1) if owner else None
                if wrapper and not self.is_project(wrapper) and linked not in self.written[wrapper]:
                    self.written[wrapper].append(linked)

    def floor_of_target(self, rules, name):
        """A target's floor and whether it is test code: for a program, its
        floor's library; else the floor of the folder that declares it, or
        of most of its files when none lies there."""
        if rules.program:
            for floor in rules.floors:
                if rules.prefix and name == rules.prefix + "_" + floor.replace("/", "_"):
                    return floor, False
            return None, False
        target = self.targets.get(name)
        declared = target.declared if target else self.declared.get(name)
        if declared is None:
            return None, False
        folder = rules.file_name(os.path.join(declared, "CMakeLists.txt"))
        if folder is None:
            return None, False
        own, test = rules.owner_of(folder)
        files = [rules.file_name(path) for path in (target.sources if target else [])]
        owners = [rules.owner_of(f)[0] for f in files if f is not None]
        owners = [o for o in owners if o is not None]
        if own in owners or not owners:
            return own, test
        return collections.Counter(owners).most_common(1)[0][0], test

    def link_items(self, name):
        """The targets one written link item stands for: a target, or the
        target whose archive a path names or a linker flag links (-l<name>,
        -l:<file>, inside -Wl,..., LINKER:... or SHELL:...)."""
        if name.startswith("/"):
            archive = self.archives.get(os.path.realpath(name))
            return [archive] if archive else []
        for prefix, split in (("-Wl,", ","), ("LINKER:", ","), ("SHELL:", None)):
            if name.startswith(prefix):
                words = name[len(prefix):].split(split)
                return [t for word in words if word for t in self.link_items(word)]
        if name.startswith("-l"):
            library = name[3:] if name.startswith("-l:") else None
            found = [self.libraries.get(library or f"lib{name[2:]}{kind}") for kind in (".so", ".a")]
            return [target for target in found if target][:1]
        if name.startswith("-"):
            return []
        return [name]

    def is_project(self, name):
        return name in self.targets or name in self.declared

    def reached(self, name, through):
        """The targets a link to name reaches: name itself, or, through an
        imported target or one of through, what that target links."""
        reached, pending, seen = [], [name], set()
        while pending:
            current = pending.pop(0)
            if current in seen:
                continue
            seen.add(current)
            if self.is_project(current) and not through(current):
                reached.append(current)
                continue
            for item in self.written.get(current, []):
                pending += self.link_items(item)
        return reached

    def closure(self, name):
        """Every target a target's written links reach, through all."""
        found, pending = set(), [name]
        while pending:
            for item in self.written.get(pending.pop(), []):
                for linked in self.link_items(item):
                    if linked not in found:
                        found.add(linked)
                        pending.append(linked)
        return found

    def writes_widgets(self, name):
        """Whether a target links Qt Widgets itself, or through an imported
        target that wraps it."""
        pending, seen = list(self.written.get(name, [])), set()
        while pending:
            item = pending.pop()
            if item == "Qt6::Widgets":
                return True
            if item not in seen and not self.is_project(item):
                seen.add(item)
                pending += self.written.get(item, [])
        return False

    def uses_widgets(self, rules, name, seen=None):
        """Whether a target links Qt Widgets, itself or through targets that
        may: a link of a floor without widgets is refused where it is written."""
        seen = set() if seen is None else seen
        seen.add(name)
        if self.writes_widgets(name):
            return True
        for item in self.written.get(name, []):
            for linked in self.link_items(item):
                for other in self.reached(linked, lambda _: False):
                    if other not in seen and not rules.widgetless(*self.floor_of_target(rules, other)) \
                            and self.uses_widgets(rules, other, seen):
                        return True
        return False

    def refusals(self, rules):
        """Every source and link of a target the floors refuse."""
        lines = []
        if rules.program and rules.prefix:
            for floor in rules.floors:
                library = rules.prefix + "_" + floor.replace("/", "_")
                if not self.is_project(library):
                    lines.append(f"floor {floor} has no library {library}")
        for name in sorted(set(self.targets) | set(self.declared)):
            floor, test = self.floor_of_target(rules, name)
            if floor is None or floor in rules.free:
                continue
            head = f"{name} (floor {floor})"
            if not rules.program and name in self.targets:
                for path in self.targets[name].sources:
                    source = rules.file_name(path)
                    if source is not None:
                        lines += rules.use_refusal(f"{head} builds", floor, test, source)
            lines += self.link_refusals(rules, name, floor, test)
            if rules.widgetless(floor, test):
                lines += self.widget_refusals(rules, name, head)
        return lines

    def direct_links(self, name):
        """The targets name links as written, and the OBJECT libraries whose
        objects it builds."""
        direct = [t for item in self.written.get(name, []) for t in self.link_items(item)]
        if name in self.targets:
            direct += self.targets[name].objects_of
        return list(dict.fromkeys(direct))

    def declared_in(self, name, root):
        target = self.targets.get(name)
        folder = target.declared if target else self.declared.get(name, "")
        return (folder + "/").startswith(root + "/")

    def link_refusals(self, rules, name, floor, test):
        """Each link of a target against the floors, followed through targets
        in no floor to the first floor on its path (for a program, through
        its own targets only: the tree's rule holds the others)."""
        def through(other):
            other_floor, _ = self.floor_of_target(rules, other)
            if rules.program:
                return other_floor is None and self.declared_in(other, rules.root)
            return test and (other_floor is None or other_floor in rules.free)

        lines = []
        for item in self.direct_links(name):
            for linked in self.reached(item, through):
                other, other_test = self.floor_of_target(rules, linked)
                if rules.program and other is None:
                    continue
                if other is None or other in rules.free or (other_test and not test):
                    lines.append(f"{name} (floor {floor}) links {linked} (test code)")
                elif not rules.permits(floor, test, other):
                    lines.append(f"{name} (floor {floor}) links {linked} (floor {other})")
        return lines

    def widget_refusals(self, rules, name, head):
        lines = [f"{head} links Qt6::Widgets"] if self.writes_widgets(name) else []
        for item in self.written.get(name, []):
            # A wrapping imported target is named by the target it wraps.
            for linked in self.link_items(item):
                for other in self.reached(linked, lambda _: False):
                    if not rules.widgetless(*self.floor_of_target(rules, other)) \
                            and self.uses_widgets(rules, other):
                        lines.append(f"{head} links {other}, which uses Qt6::Widgets")
        return lines
