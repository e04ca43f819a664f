#!/usr/bin/python3
"""Prints the accessibility tree of one running program as a screen reader reads it.

    atspi_tree.py PID [MAX-DEPTH]

The tree is read over the session's accessibility bus with libatspi (the library Orca uses),
walking down from the application through its children only. Each object is printed as JSON:
{"role": ..., "name": ..., "description": ..., "labelledBy": ..., "states": [...],
"extents": [x, y, width, height] (on the screen), "children": [...]}.
Exit code 2: no application with that process id is on the bus.
"""

import json
import sys
import warnings

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

# Some names of libatspi's bindings are marked deprecated without a replacement in Debian 12.
warnings.filterwarnings("ignore", category=DeprecationWarning)

# States a reader of the dump needs (the others are left out to keep it short).
STATES = {
    Atspi.StateType.CHECKED: "checked",
    Atspi.StateType.CHECKABLE: "checkable",
    Atspi.StateType.ENABLED: "enabled",
    Atspi.StateType.FOCUSED: "focused",
    Atspi.StateType.SELECTED: "selected",
    Atspi.StateType.SHOWING: "showing",
    Atspi.StateType.VISIBLE: "visible",
    Atspi.StateType.EXPANDED: "expanded",
}
# The page's own content is the engine's business; its tree stops at the document.
LEAF_ROLES = {"document web", "document frame"}


def labelled_by(accessible):
    """The name of the label that names the object (how a drop-down list gets its name)."""
    for relation in accessible.get_relation_set() or []:
        if relation.get_relation_type() == Atspi.RelationType.LABELLED_BY:
            for index in range(relation.get_n_targets()):
                target = relation.get_target(index)
                if target is not None and target.get_name():
                    return target.get_name()
    return ""


def extents(accessible):
    component = accessible.get_component_iface()
    if component is None:
        return None
    rect = component.get_extents(Atspi.CoordType.SCREEN)
    return [rect.x, rect.y, rect.width, rect.height]


def node(accessible, depth, max_depth):
    states = accessible.get_state_set()
    entry = {
        "role": accessible.get_role_name(),
        "name": accessible.get_name() or "",
        "description": accessible.get_description() or "",
        "labelledBy": labelled_by(accessible),
        "states": [text for state, text in STATES.items() if states.contains(state)],
        "extents": extents(accessible),
        "children": [],
    }
    if depth >= max_depth or entry["role"] in LEAF_ROLES:
        return entry
    for index in range(accessible.get_child_count()):
        child = accessible.get_child_at_index(index)
        if child is not None:
            entry["children"].append(node(child, depth + 1, max_depth))
    return entry


def main():
    pid = int(sys.argv[1])
    max_depth = int(sys.argv[2]) if len(sys.argv) > 2 else 40
    desktop = Atspi.get_desktop(0)
    for index in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(index)
        if app is None:
            continue
        try:
            if app.get_process_id() != pid:
                continue
        except gi.repository.GLib.Error:
            continue
        # Nothing from an earlier reading: menus come and go between two dumps.
        app.set_cache_mask(Atspi.Cache.NONE)
        app.clear_cache()
        json.dump(node(app, 0, max_depth), sys.stdout, ensure_ascii=False)
        sys.stdout.write("\n")
        return 0
    return 2


if __name__ == "__main__":
    sys.exit(main())
