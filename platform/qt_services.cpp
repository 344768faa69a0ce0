/*
 * Backs three services with Qt and X11. Font files are registered with Qt by path, and the same
 * path-to-id map is later walked to build CSS for the web view. The settings methods share one
 * QSettings object and sync it around reads and writes, so memory and disk agree. The keyboard
 * methods ask for the X display on each call and return early, without touching X, when there is
 * none.
 */
#include "platform/qt_services.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QSettings>
#include <QStringList>
#include <QUrl>

#include "platform/locale_id.h"

// X11 last: its macros (None, Bool, Status) clash with Qt's names.
#include <X11/XKBlib.h>

namespace kelmar::platform {
namespace {

QString qs(const std::string& s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

// Constructed on the first call and shared by the settings methods, so a write and a later read go
// through the same object.
QSettings& store() {
    static QSettings settings(QSettings::NativeFormat, QSettings::UserScope,
                              QStringLiteral("Zentari"), QStringLiteral("Tavena"));
    return settings;
}

// Null before the application object exists and when Qt runs on another platform plugin such as
// Wayland. The connection belongs to Qt, so callers must not close it.
Display* x11Display() {
    auto* app = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return app ? app->display() : nullptr;
}

// The face the transcription pages ask for, and the free faces (Debian's
// fonts-noto-core) that draw all of the notation, by full and PostScript name.
constexpr char kPhoneticFace[] = "Divizud";
constexpr const char* kPhoneticFallback[] = {"Noto Sans Regular", "NotoSans-Regular",
                                             "Noto Serif Regular", "NotoSerif-Regular"};

struct LayoutLanguage {
    const char* prefix;
    std::uint16_t id;
};
// The first matching prefix wins, so a longer name must stand before its own beginning: "English
// (UK)" comes before "English", or a UK layout would get 0x0409.
constexpr LayoutLanguage kLayoutLanguages[] = {
    {"Ukrainian", 0x0422},    {"Russian", 0x0419},    {"Belarusian", 0x0423}, {"Bulgarian", 0x0402},
    {"Serbian", 0x0C1A},      {"Macedonian", 0x042F}, {"Kazakh", 0x043F},     {"Tatar", 0x0444},
    {"English (UK)", 0x0809}, {"English", 0x0409},    {"German", 0x0407},     {"French", 0x040C},
    {"Polish", 0x0415},
};

}  // namespace

// Adds are not counted: a second add of the same path succeeds without registering again, and one
// remove undoes them all.
bool QtFontTable::add(const std::string& path) {
    if (m_ids.count(path)) return true;
    int id = QFontDatabase::addApplicationFont(qs(path));
    // Qt answers -1 for a font it cannot load. Nothing is recorded then, so a later add tries the
    // file again.
    if (id < 0) return false;
    m_ids[path] = id;
    return true;
}

void QtFontTable::remove(const std::string& path) {
    auto it = m_ids.find(path);
    if (it == m_ids.end()) return;
    QFontDatabase::removeApplicationFont(it->second);
    m_ids.erase(it);
}

std::string QtFontTable::webFontFaces() const {
    QString css;
    QStringList phoneticSources;  // the fonts we added, then the free face
    bool phoneticAdded = false;
    for (const auto& [path, id] : m_ids) {
        const QString source = QStringLiteral("url(\"%1\") format(\"truetype\")")
                                   .arg(QUrl::fromLocalFile(qs(path)).toString(QUrl::FullyEncoded));
        // Collected for each file, because only after the loop is it known whether one of them
        // carries the phonetic face.
        phoneticSources << source;
        for (const QString& family : QFontDatabase::applicationFontFamilies(id)) {
            css += QStringLiteral("@font-face{font-family:\"%1\";src:%2;}").arg(family, source);
            phoneticAdded = phoneticAdded || family == QLatin1String(kPhoneticFace);
        }
    }
    if (!phoneticAdded) {
        // The pages name the phonetic face; without its file, the font the
        // program folder has (it is the phonetic font whatever it calls
        // itself) or else a free face with every character of the notation,
        // so the whole transcription is drawn in one face.
        for (const char* name : kPhoneticFallback)
            phoneticSources << QStringLiteral("local(\"%1\")").arg(QLatin1String(name));
        // The browser takes the first source that works, so added files come before the local
        // faces. Two added files, neither of that family, give two url entries followed by four
        // local ones.
        css += QStringLiteral("@font-face{font-family:\"%1\";src:%2;}")
                   .arg(QLatin1String(kPhoneticFace), phoneticSources.join(QLatin1Char(',')));
    }
    return css.toStdString();
}

bool QtSettingsStore::keyExists() const { return QFileInfo::exists(store().fileName()); }

// The folder is made first because opening a file does not create its parents. Append mode keeps
// the contents of a file that already exists.
void QtSettingsStore::createKey() {
    const QFileInfo info(store().fileName());
    QDir().mkpath(info.absolutePath());
    QFile file(info.absoluteFilePath());
    file.open(QIODevice::WriteOnly | QIODevice::Append);
}

std::optional<std::string> QtSettingsStore::read(const std::string& name) const {
    QSettings& s = store();
    // Picks up changes another process has made to the file since the last access.
    s.sync();
    const QString key = qs(name);
    // A missing key gives nullopt, while a key stored with an empty value gives an empty string.
    if (s.status() != QSettings::NoError || !s.contains(key)) return std::nullopt;
    const QVariant value = s.value(key);
    // An unquoted value with commas comes back as a list: put it together again.
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList().join(QLatin1Char(',')).toStdString();
    return value.toString().toStdString();
}

bool QtSettingsStore::write(const std::string& name, const std::string& value) {
    QSettings& s = store();
    s.setValue(qs(name), qs(value));
    // Writes to disk now, so that the status below also covers a failed file write and not just
    // the change in memory.
    s.sync();
    return s.status() == QSettings::NoError;
}

std::uint16_t LanguageIdOfLayoutName(const std::string& name) {
    for (const LayoutLanguage& l : kLayoutLanguages)
        if (name.rfind(l.prefix, 0) == 0) return l.id;
    return 0;
}

// Gives nullopt only without a display or when the state query fails. If just the group's name
// cannot be had, the layout still carries its index, with language id 0.
std::optional<KeyboardLayout> X11Keyboard::activeLayout() const {
    Display* dpy = x11Display();
    if (!dpy) return std::nullopt;
    XkbStateRec state{};
    if (XkbGetState(dpy, XkbUseCoreKbd, &state) != Success) return std::nullopt;
    KeyboardLayout layout;
    layout.index = state.group;
    if (XkbDescPtr desc = XkbAllocKeyboard()) {
        if (XkbGetNames(dpy, XkbGroupNamesMask, desc) == Success && desc->names &&
            desc->names->groups[state.group] != 0) {
            if (char* atom = XGetAtomName(dpy, desc->names->groups[state.group])) {
                layout.name = atom;
                XFree(atom);
            }
        }
        // True frees the whole description, including the names XkbGetNames attached to it.
        XkbFreeKeyboard(desc, 0, True);
    }
    layout.languageId = LanguageIdOfLayoutName(layout.name);
    return layout;
}

void X11Keyboard::activateNextLayout() {
    Display* dpy = x11Display();
    if (!dpy) return;
    XkbStateRec state{};
    if (XkbGetState(dpy, XkbUseCoreKbd, &state) != Success) return;
    int groups = 1;
    if (XkbDescPtr desc = XkbAllocKeyboard()) {
        if (XkbGetControls(dpy, XkbGroupsWrapMask, desc) == Success && desc->ctrls)
            groups = desc->ctrls->num_groups;
        XkbFreeKeyboard(desc, 0, True);
    }
    // Keeps the modulo below from dividing by zero. With two groups, group 1 goes to (1 + 1) % 2 =
    // 0; with one group the result is 0.
    if (groups < 1) groups = 1;
    XkbLockGroup(dpy, XkbUseCoreKbd, (state.group + 1) % groups);
    // Waits until the server has handled the lock request, which could otherwise sit in the output
    // buffer after the return.
    XSync(dpy, False);
}

LockIndicators X11Keyboard::lockIndicators() const {
    LockIndicators locks;
    Display* dpy = x11Display();
    if (!dpy) return locks;
    auto lit = [dpy](const char* name) {
        Bool on = False;
        Atom atom = XInternAtom(dpy, name, False);
        // An indicator the keyboard does not have makes the query fail and counts as unlit, so the
        // locks are still reported as known.
        return XkbGetNamedIndicator(dpy, atom, nullptr, &on, nullptr, nullptr) && on;
    };
    locks.known = true;
    locks.caps = lit("Caps Lock");
    locks.num = lit("Num Lock");
    locks.scroll = lit("Scroll Lock");
    return locks;
}

}  // namespace kelmar::platform
