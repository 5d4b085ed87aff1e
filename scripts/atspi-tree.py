#!/usr/bin/python3
"""Prints what a screen reader reads of a running program: its accessible tree on the AT-SPI bus.

    /usr/bin/python3 scripts/atspi-tree.py [--json] [--all] [application name, default Quellor]
    /usr/bin/python3 scripts/atspi-tree.py --act NAME ACTION [application name]
    /usr/bin/python3 scripts/atspi-tree.py --listen [application name]

Each line is one object: its role, its name in quotes, then its description, its value (sliders
and the like), its states of interest and the actions it offers. Objects that are not shown are
left out unless --all is given. With --json it prints one JSON object per application instead,
children nested, with each object's place on the screen, which the whole-program tests read.
With --act it runs the action ACTION (Press, SetFocus...) of the first shown object named NAME, as
a screen reader does when the user asks for it, and fails when there is none.
With --listen it listens as a screen reader does, until it is ended: once its listeners are in
place it prints "listening", then one JSON object a line for each focus and window event of the
program, in the order the bus delivers them: the event ("focus" when an object gains the focus,
"activate" and "deactivate" for a window, "active" and "inactive" when its state changes), the
object's role and name, and the role and name of the window it stands in.

It reads the bus that the session bus in DBUS_SESSION_BUS_ADDRESS names (at-spi-bus-launcher runs
it), and needs Debian's python3-pyatspi: hence /usr/bin/python3, not a python of another origin.
"""
import json
import sys

import pyatspi

STATES = {
    pyatspi.STATE_FOCUSED: "focused",
    pyatspi.STATE_FOCUSABLE: "focusable",
    pyatspi.STATE_CHECKED: "checked",
    pyatspi.STATE_PRESSED: "pressed",
    pyatspi.STATE_SELECTED: "selected",
    pyatspi.STATE_EXPANDED: "expanded",
    pyatspi.STATE_COLLAPSED: "collapsed",
    pyatspi.STATE_CHECKABLE: "checkable",
    pyatspi.STATE_SENSITIVE: "sensitive",
    pyatspi.STATE_SHOWING: "showing",
    pyatspi.STATE_ACTIVE: "active",
}


def node(obj, everything):
    try:
        states = obj.getState()
    except Exception:
        return None
    if not everything and not states.contains(pyatspi.STATE_SHOWING):
        return None
    out = {
        "role": obj.getRoleName(),
        "extents": [],
        "name": obj.name or "",
        "description": obj.description or "",
        "states": [word for state, word in STATES.items() if states.contains(state)],
        "interfaces": [],
    }
    try:
        box = obj.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        out["extents"] = [box.x, box.y, box.width, box.height]
    except NotImplementedError:
        pass
    try:
        value = obj.queryValue()
        out["value"] = value.currentValue
        out["minimum"] = value.minimumValue
        out["maximum"] = value.maximumValue
        out["interfaces"].append("Value")
    except NotImplementedError:
        pass
    try:
        action = obj.queryAction()
        out["actions"] = [action.getName(i) for i in range(action.nActions)]
        out["interfaces"].append("Action")
    except NotImplementedError:
        pass
    try:
        text = obj.queryText()
        out["text"] = text.getText(0, -1)
        out["interfaces"].append("Text")
    except NotImplementedError:
        pass
    children = []
    for i in range(obj.childCount):
        child = obj.getChildAtIndex(i)
        if child is None:
            continue
        shown = node(child, everything)
        if shown is not None:
            children.append(shown)
    out["children"] = children
    return out


def show(tree, depth=0):
    line = "  " * depth + "[%s] %r" % (tree["role"], tree["name"])
    if tree["description"]:
        line += " -- " + repr(tree["description"])
    if "value" in tree:
        line += " value=%g (%g..%g)" % (tree["value"], tree["minimum"], tree["maximum"])
    states = [s for s in tree["states"] if s not in ("showing", "sensitive", "focusable")]
    if states:
        line += " {" + ",".join(states) + "}"
    if tree.get("actions"):
        line += " actions=" + ",".join(tree["actions"])
    print(line)
    for child in tree["children"]:
        show(child, depth + 1)


def find_shown(obj, name):
    try:
        if not obj.getState().contains(pyatspi.STATE_SHOWING) and obj.getRoleName() != "application":
            return None
    except Exception:
        return None
    if obj.name == name and obj.getRoleName() != "application":
        return obj
    for i in range(obj.childCount):
        child = obj.getChildAtIndex(i)
        found = find_shown(child, name) if child is not None else None
        if found is not None:
            return found
    return None


def act(app, name, action_name):
    target = find_shown(app, name)
    if target is None:
        print("nothing shown is named %r" % name, file=sys.stderr)
        return 1
    action = target.queryAction()
    for i in range(action.nActions):
        if action.getName(i) == action_name:
            return 0 if action.doAction(i) else 1
    print("%r has no action %r" % (name, action_name), file=sys.stderr)
    return 1


# A screen reader's events of interest, and the word each is printed as.
EVENTS = {
    "object:state-changed:focused": "focus",
    "window:activate": "activate",
    "window:deactivate": "deactivate",
    "object:state-changed:active": "active",
}


def window_of(obj):
    """The object's window: its farthest ancestor below the application."""
    try:
        while obj is not None:
            parent = obj.parent
            if parent is None or parent.getRoleName() == "application":
                return obj
            obj = parent
    except Exception:
        pass
    return None


def listen(wanted):
    def heard(event):
        try:
            source = event.source
            app = source.getApplication()
            if app is None or app.name != wanted:
                return
            kind = EVENTS.get(event.type)
            if kind is None:
                return
            if kind == "focus" and not event.detail1:
                return
            if kind == "active" and not event.detail1:
                kind = "inactive"
            window = window_of(source)
            line = {
                "event": kind,
                "role": source.getRoleName(),
                "name": source.name or "",
                "window": [window.getRoleName(), window.name or ""] if window is not None else [],
            }
        except Exception:
            return
        print(json.dumps(line), flush=True)

    pyatspi.Registry.registerEventListener(heard, *EVENTS.keys())
    print("listening", flush=True)
    pyatspi.Registry.start()
    return 0


def main():
    argv = sys.argv[1:]
    action = None
    if "--act" in argv:
        at = argv.index("--act")
        action = argv[at + 1:at + 3]
        del argv[at:at + 3]
    args = [a for a in argv if not a.startswith("--")]
    as_json = "--json" in argv
    everything = "--all" in argv
    wanted = args[0] if args else "Quellor"
    if "--listen" in argv:
        return listen(wanted)
    desktop = pyatspi.Registry.getDesktop(0)
    found = False
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is None or app.name != wanted:
            continue
        found = True
        if action:
            return act(app, action[0], action[1])
        tree = node(app, True)
        # The application itself is not "showing"; its windows are filtered like the rest.
        tree["children"] = [c for c in (node(app.getChildAtIndex(j), everything) for j in range(app.childCount)) if c]
        if as_json:
            print(json.dumps(tree))
        else:
            show(tree)
    if not found:
        print("no application named %r on the accessibility bus" % wanted, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
