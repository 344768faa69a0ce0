#!/usr/bin/python3
"""The program as a screen reader meets it, through the AT-SPI tree.

Starts the real kelmar on the sample dictionary (under the X display, the
window manager and the D-Bus session it is given), searches a word and
checks: the controls are named, the article reads as text from the view,
the events after a search and a dictionary switch name the word and the
dictionary, a phraseology heading tells its state before and after Enter,
and the settings dialog's boxes are labelled.
    ui_accessibility_test.py KELMAR PROGRAM_DIR CD_DIR WORK
"""
import os
import shutil
import subprocess
import sys
import time
import unicodedata

import pyatspi
from gi.repository import GLib

KELMAR, PROGRAM_DIR, CD_DIR, WORK = sys.argv[1:5]
STRESS = "\u0301"
failures = []


def check(condition, what):
    print(("ok   " if condition else "FAIL ") + what, flush=True)
    if not condition:
        failures.append(what)
    return condition


def plain(text):
    return unicodedata.normalize("NFC", text.replace(STRESS, ""))


def holds(condition):
    """The condition's value; False while an object it reads is going away
    (a window closing as the condition looks at it)."""
    try:
        return condition()
    except GLib.GError:
        return False


def pump(seconds, until=lambda: False):
    """Runs the event loop (so AT-SPI events arrive) until the condition holds."""
    end = time.monotonic() + seconds
    context = GLib.MainContext.default()
    while time.monotonic() < end:
        while context.pending():
            context.iteration(False)
        if holds(until):
            return True
        time.sleep(0.05)
    return holds(until)


def walk(node, depth=0):
    if node is None or depth > 60:
        return
    yield node
    try:
        count = node.childCount
    except Exception:
        return
    for i in range(count):
        try:
            child = node.getChildAtIndex(i)
        except Exception:
            continue
        yield from walk(child, depth + 1)


def find(root, role, name=None, contains=None):
    for node in walk(root):
        try:
            if node.getRoleName() != role:
                continue
            if name is not None and node.name != name:
                continue
            if contains is not None and contains not in plain(node.name or ""):
                continue
            return node
        except Exception:
            continue
    return None


def states(node):
    return {pyatspi.stateToString(s) for s in node.getState().getStates()}


def text_of(node):
    """The text a reader gets from the view's Text interface."""
    for n in walk(node):
        try:
            if "Text" in pyatspi.listInterfaces(n):
                t = n.queryText()
                content = t.getText(0, t.characterCount)
                if content.strip():
                    return content
        except Exception:
            continue
    return ""


def key(*keys):
    subprocess.run(["xdotool", "key", "--clearmodifiers", *keys], check=False)


def main():
    shutil.rmtree(WORK, ignore_errors=True)
    program = os.path.join(WORK, "program")
    os.makedirs(program)
    os.makedirs(os.path.join(WORK, "home", ".config"))
    os.makedirs(os.path.join(WORK, "runtime"), mode=0o700)
    for name in ("rlist.ind", "rlist.orf", "tlist.ind", "tlist.orf", "info.htm",
                 "arial_ep.ttf", "liblintova.so"):
        if os.path.exists(os.path.join(PROGRAM_DIR, name)):
            shutil.copy(os.path.join(PROGRAM_DIR, name), program)
    shutil.copy(KELMAR, program)
    env = dict(os.environ)
    env.update(HOME=os.path.join(WORK, "home"),
               XDG_CONFIG_HOME=os.path.join(WORK, "home", ".config"),
               XDG_RUNTIME_DIR=os.path.join(WORK, "runtime"),
               ODBCINI=os.path.join(WORK, "home", ".odbc.ini"),
               KELMAR_CD=CD_DIR, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
               LC_ALL="uk_UA.UTF-8")
    locales = subprocess.run(["locale", "-a"], capture_output=True, text=True).stdout.lower()
    if "uk_ua.utf8" not in locales and "uk_ua.utf-8" not in locales:
        os.makedirs(os.path.join(WORK, "locale"))
        subprocess.run(["localedef", "-i", "uk_UA", "-f", "UTF-8",
                        os.path.join(WORK, "locale", "uk_UA.UTF-8")], check=False)
        env["LOCPATH"] = os.path.join(WORK, "locale")
    kelmar = subprocess.Popen([os.path.join(program, "kelmar")], env=env,
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        run(kelmar)
    finally:
        kelmar.terminate()
        try:
            kelmar.wait(20)
        except subprocess.TimeoutExpired:
            kelmar.kill()


def run(kelmar):
    desktop = pyatspi.Registry.getDesktop(0)
    app = None

    def started():
        nonlocal app
        app = next((a for a in desktop if a is not None and a.name == "tavena"), None)
        return app is not None and find(app, "frame", contains=" - 1.0") is not None
    if not check(pump(60, started), "the program is in the accessibility tree"):
        return
    frame = find(app, "frame", contains=" - 1.0")
    # The splash takes the first key: wait until it has gone by its timer.
    pump(30, lambda: len([w for w in app if w is not None and "visible" in states(w)
                          and w.getRoleName() != "frame"]) == 0 and "active" in states(frame))
    subprocess.run(["xdotool", "search", "--name", " - 1\\.0$", "windowactivate", "--sync"],
                   check=False)

    events = []

    def on_focus(event):
        if event.detail1 == 1:
            try:
                events.append((event.source.getRoleName(), event.source.name or "",
                               event.source.description or ""))
            except Exception:
                pass
    pyatspi.Registry.registerEventListener(on_focus, "object:state-changed:focused")

    controls = {"Пошук слова": "text", "Абетка": "tree", "Реєстр": "table"}
    for name, role in controls.items():
        check(find(frame, role, name=name) is not None, f"the {role} is named «{name}»")
    view = next((n for n in walk(frame) if n.name == "Стаття"), None)
    check(view is not None, "the article view is named «Стаття»")

    box = find(frame, "text", name="Пошук слова")
    box.queryComponent().grabFocus()
    pump(5, lambda: "focused" in states(box))
    box.queryEditableText().setTextContents("великий")
    del events[:]
    key("Return")

    def titled(title):
        return lambda: find(frame, "document web", name=title) is not None
    check(pump(30, titled("великий — Парадигма")), "the page is titled «великий — Парадигма»")
    pump(1)
    check(bool(events) and plain(events[-1][1]) == "великий",
          f"the last focus event after the search names the word ({events[-1:]})")
    document = find(frame, "document web", name="великий — Парадигма")
    article = plain(text_of(document))
    print("article as text:", article.replace("\n", " | ")[:400], flush=True)
    for word in ("великий – прикметник", "однина", "називний", "великого"):
        check(word in article, f"the article reads «{word}» as text")

    # A switch: the last event names the word and the new dictionary.
    del events[:]
    key("ctrl+3")
    check(pump(30, titled("великий — Фразеологія")), "Ctrl+3 shows «великий — Фразеологія»")
    pump(1)
    check(bool(events) and plain(events[-1][1]) == "великий" and "Фразеологія" in events[-1][2],
          f"the last event after the switch names the word and the dictionary ({events[-1:]})")

    # A word with phraseology: its headings are buttons that tell their state.
    box.queryComponent().grabFocus()
    pump(5, lambda: "focused" in states(box))
    box.queryEditableText().setTextContents("вода")
    key("Return")
    check(pump(30, titled("вода — Фразеологія")), "the phraseology page of вода is shown")
    document = find(frame, "document web", name="вода — Фразеологія")
    heading = None

    def has_heading():
        nonlocal heading
        heading = find(document, "push button")
        return heading is not None
    if check(pump(15, has_heading), "a phraseology heading is a button"):
        print("heading:", heading.name, sorted(states(heading)), flush=True)
        check("collapsed" in states(heading) and "expanded" not in states(heading),
              "the heading is collapsed at first")
        # The keyboard into the article (a click on its title), then to the heading.
        title = find(document, "heading", contains="Виберіть фразеологізм")
        x, y, w, h = title.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        subprocess.run(["xdotool", "mousemove", str(x + w // 2), str(y + h // 2), "click", "1"],
                       check=False)
        pump(2)
        heading.queryComponent().grabFocus()
        pump(5, lambda: "focused" in states(heading))
        key("Return")
        check(pump(10, lambda: "expanded" in states(heading) and "collapsed" not in states(heading)),
              "Enter expands the heading")
        print("heading:", heading.name, sorted(states(heading)), flush=True)

    # The settings dialog (Вигляд, Настроювання, by the mouse: the dialog is
    # modal): each box is labelled by its label.
    def click(node):
        x, y, w, h = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        subprocess.run(["xdotool", "mousemove", str(x + w // 2), str(y + h // 2), "click", "1"],
                       check=False)
    menu = next((n for n in walk(frame) if n.name == "Вигляд"
                 and n.getRoleName() in ("menu", "menu item")), None)
    dialog = None
    if check(menu is not None, "the menu Вигляд is in the tree"):
        click(menu)
        item = None

        def shown():
            nonlocal item
            item = find(frame, "menu item", name="Настроювання")
            return item is not None and "showing" in states(item)
        pump(10, shown)
        if check(item is not None, "the menu item Настроювання is shown"):
            click(item)

            def opened():
                nonlocal dialog
                dialog = next((w for w in app if w is not None and w.getRoleName() == "dialog"),
                              None)
                return dialog is not None and find(dialog, "combo box") is not None
            check(pump(20, opened), "the settings dialog opens")
    if dialog is not None:
        boxes = [n for n in walk(dialog) if n.getRoleName() == "combo box"]
        check(len(boxes) == 3, f"the dialog has its three boxes ({len(boxes)})")
        for box_node in boxes:
            labels = [r.getTarget(0) for r in box_node.getRelationSet()
                      if r.getRelationType() == pyatspi.RELATION_LABELLED_BY]
            # A reader speaks the label it is labelled by (Qt names a combo box
            # on Linux by its value).
            label = labels[0].name if labels else ""
            check(bool(label) and labels[0].getRoleName() == "label",
                  f"a box of the dialog is labelled by «{label}» ({box_node.name!r})")
        key("Escape")
        pump(10, lambda: all(w is None or w.getRoleName() != "dialog" for w in app))

    if kelmar.poll() is not None:
        check(False, "the program still runs")


main()
if failures:
    print(f"{len(failures)} check(s) failed", flush=True)
    sys.exit(1)
print("all checks passed", flush=True)
