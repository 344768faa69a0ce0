// Start-up and exit on a staged machine: which checks pass, which message is
// shown, the quit code, what was built, and what exit undoes.
#include <QAction>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include "app/about_box.h"
#include "app/kelmar_app.h"
#include "core/errors.h"
#include "index/index_files.h"
#include "index/word_list_pane.h"
#include "render/template_store.h"
#include "tests/gui/app_fixture.h"
#include "ui/main_frame.h"

using namespace kelmar;
using namespace kelmar::testing;

namespace {

// Drives the program's start-up object on a StagedMachine whose locale, drives, settings and
// semaphores each test sets beforehand, then reads back the messages, the quit code and the
// program state. The start-up tests share one order: machine first, then ProgramState, then
// Startup, then InitInstance, the checks and ExitInstance, so the staged values are in place
// before any check reads them. One generated data set serves the whole run, while a running number
// keeps the temporary folders apart. The handler-error test leaves Startup out and sends events
// through the application object that main creates.
const char* const kPageNames[5] = {"blk$00.tmp", "blk$01.tmp", "blk$02.tmp", "blk$03.tmp",
                                   "blk$04.tmp"};

// The name is appended to dir as it stands, so dir must end with a slash. The result lies between
// 0 and 5, and other files in the folder are not counted.
int pageFilesIn(const std::string& dir) {
    int n = 0;
    for (const char* name : kPageNames) n += fs::exists(dir + name) ? 1 : 0;
    return n;
}

// Each stream is a temporary that closes at the end of its statement, so all five files are on
// disk when this returns.
void touchPageFiles(const std::string& dir) {
    fs::create_directories(dir);
    for (const char* name : kPageNames) std::ofstream(dir + name) << "x";
}

// What a handler can run into, by the user event number it comes with.
enum class Throw { File, Database, OutOfRange, BadAlloc, LengthError, Runtime };

// An object whose handler throws the kind its event asks for; finished
// counts the handlers that ran to their end.
class Thrower : public QObject {
public:
    int finished = 0;
    // Qt's own event types lie below User and go to the base class; the rest are read as an offset
    // into Throw. User + 2, for example, selects OutOfRange. The sender has to build the type with
    // the same sum.
    bool event(QEvent* e) override {
        if (e->type() < QEvent::User) return QObject::event(e);
        switch (static_cast<Throw>(e->type() - QEvent::User)) {
            case Throw::File:
                throw FileError("/nowhere/blk$00.tmp", "cannot write");
            case Throw::Database:
                throw DatabaseError("[unixODBC] no such table: nom");
            case Throw::OutOfRange:
                (void)std::string("abc").at(7);
                // Not reached: the string has three characters, so at(7) throws std::out_of_range
                // first.
                break;
            case Throw::BadAlloc:
                throw std::bad_alloc();
            case Throw::LengthError: {
                std::vector<int> v;
                // One element more than a vector may ever hold makes reserve throw
                // std::length_error before it tries to allocate.
                v.reserve(v.max_size() + 1);
                break;
            }
            case Throw::Runtime:
                throw std::runtime_error("a handler went wrong");
        }
        // Comes after the switch, so a throwing case leaves the count untouched; the test relies
        // on that to see that the handler was cut short.
        ++finished;
        return true;
    }
};

}  // namespace

// The path members end with a slash because file names are appended to them directly. The slots
// share the folder tree under m_dir, including home/.odbc.ini, so a test that looks for an entry
// there must first remove what an earlier one may have written.
class AppStartupTest : public QObject {
    Q_OBJECT

    std::string m_dir, m_set, m_program, m_cd;
    // Shared by the temporary folders and the numbered program folders, so no number is used twice
    // within a run.
    int m_run = 0;

    // Each call gives a new path, tmp1/ and then tmp2/, so a test that needs the path again must
    // keep the result. The folder itself is not created here.
    std::string tempDir() { return m_dir + "tmp" + std::to_string(++m_run) + "/"; }
    std::string odbcIni() const { return readText(m_dir + "home/.odbc.ini"); }

private slots:
    // Qt Test runs this once before the other slots and skips them if it fails, so they may take
    // the data set for granted.
    void initTestCase() {
        m_dir = std::string(ORVELIA_TEST_TMP) + "/app_startup_test/";
        m_set = m_dir + "set/";
        QVERIFY(buildSynthetic(m_dir + "set", 300));
        m_program = m_set + "program/";
        m_cd = m_set + "cd/";
    }

    void acceptedLocale_data() {
        QTest::addColumn<int>("language");
        QTest::newRow("Ukrainian") << 0x0422;
        QTest::newRow("Tatar") << 0x0444;
    }
    void acceptedLocale() {
        QFETCH(int, language);
        // Kept in a variable because the page files are counted in this same folder later.
        const std::string temp = tempDir();
        StagedMachine machine(m_program, m_cd, temp);
        machine.locale.id = static_cast<std::uint16_t>(language);
        app::ProgramState state;
        app::Startup startup(state);
        QVERIFY(startup.InitInstance());
        // Success shows in two places: goOn stays at 1 and no quit code is pending. The refused
        // cases below check the same pair or the quit code alone.
        QCOMPARE(startup.goOn(), 1);
        QVERIFY(!startup.pendingQuit());
        QVERIFY(machine.messages.empty());
        QCOMPARE(state.programDir, m_program);
        QCOMPARE(state.tempDir, temp);
        QCOMPARE(state.cdRoot, m_cd);
        QVERIFY(state.index.isOpen());
        QVERIFY(!render::Template(159).empty());
        ui::C3WaySplitterFrame* frame = startup.frame();
        QVERIFY(frame && frame->isVisible());
        QCOMPARE(frame->windowTitle(), QString::fromUtf8("\"Орвелія\" - 1.0"));
        // Two quotation marks, seven letters, three characters for the spaced hyphen and three for
        // 1.0 make 15. Text decoded with the wrong encoding would have a different length.
        QCOMPARE(frame->windowTitle().size(), 15);
        QCOMPARE(state.road->currentArticleText(), std::string("1"));
        QVERIFY(state.list && state.view);
        QVERIFY(machine.fonts.added.count(m_program + "arial_ep.ttf"));
        QCOMPARE(machine.semaphores.counts.size(), std::size_t{1});

        // Two pages shown of five: exit still deletes all five names.
        state.list->setRowState(3);
        state.list->setRowState(4);
        // The page files do not have to exist as soon as the rows are set, so the count is polled
        // for up to 30 seconds while events are processed.
        QTRY_COMPARE_WITH_TIMEOUT(pageFilesIn(temp), 2, 30000);
        std::ofstream(temp + kPageNames[4]) << "left by an earlier run";
        QCOMPARE(startup.ExitInstance(0), 0);
        QCOMPARE(pageFilesIn(temp), 0);
        QVERIFY(!state.index.isOpen());
        QVERIFY(machine.fonts.added.empty());
        QVERIFY(render::Template(159).empty());
        QVERIFY(!startup.frame());
        // Exit wrote the settings through the view's way out.
        QVERIFY(machine.settings.values.count("Position"));
    }

    void refusedLocale() {
        const std::string temp = tempDir();
        // The five files are laid down before start-up so that the count at the end can show
        // whether a failed run touched them.
        touchPageFiles(temp);
        StagedMachine machine(m_program, m_cd, temp);
        machine.locale.id = 0x0409;
        app::ProgramState state;
        app::Startup startup(state);
        // The return value is ignored on purpose of the checks below: the refusal is read from
        // goOn and pendingQuit.
        startup.InitInstance();
        QCOMPARE(machine.messages.size(), std::size_t{1});
        QCOMPARE(machine.messages[0].caption, QStringLiteral("tavena"));
        QVERIFY(machine.messages[0].kind == app::MessageKind::Stop);
        QCOMPARE(machine.messages[0].text,
                 QStringLiteral("Set the language identifier of the system locale\nto Ukrainian "
                                "or Russian or...(Cyrillic) and restart"));
        QCOMPARE(startup.goOn(), 0);
        // The locale check asks for code 18, whereas the drive and file failures in the tests
        // below ask for 0. ExitInstance hands back the code it is given.
        QCOMPARE(startup.pendingQuit(), std::optional<int>(18));
        QVERIFY(!startup.frame());
        QVERIFY(machine.fonts.added.empty());
        // The later checks ran: the index files were opened.
        QVERIFY(state.index.isOpen());
        QCOMPARE(startup.ExitInstance(18), 18);
        // A failed start-up deletes no page file.
        QCOMPARE(pageFilesIn(temp), 5);
    }

    void severalFailuresShowOnlyTheFirstAndTheLastCodeStands() {
        StagedMachine machine(m_program, m_cd, tempDir());
        machine.locale.id = 0x0407;
        // With only a fixed disk the drive check fails as well. The locale refusal alone leaves 18
        // pending, as in refusedLocale; the later failure replaces it with 0, while its own
        // message is held back.
        machine.drives.drives = {{"/", platform::DriveType::Fixed}};
        app::ProgramState state;
        app::Startup startup(state);
        startup.InitInstance();
        QCOMPARE(machine.messages.size(), std::size_t{1});
        QVERIFY(machine.messages[0].text.startsWith(QStringLiteral("Set the language")));
        QCOMPARE(startup.pendingQuit(), std::optional<int>(0));
        startup.ExitInstance(0);
    }

    void noCdRomDrive() {
        // Earlier tests may have registered the data source, and a leftover entry would spoil the
        // search at the end. Removing a file that does not exist is no error for fs::remove.
        fs::remove(m_dir + "home/.odbc.ini");
        StagedMachine machine(m_program, m_cd, tempDir());
        machine.drives.drives = {{"/", platform::DriveType::Fixed},
                                 {"/net/", platform::DriveType::Remote}};
        app::ProgramState state;
        app::Startup startup(state);
        startup.InitInstance();
        QCOMPARE(machine.messages.size(), std::size_t{1});
        QCOMPARE(machine.messages[0].text, QString::fromUtf8("Відсутній CD-пристрій!"));
        QCOMPARE(startup.pendingQuit(), std::optional<int>(0));
        QVERIFY(!state.index.isOpen());  // start-up ended at the drive check
        QVERIFY(odbcIni().find("zentari-tavena1.00") == std::string::npos);
        startup.ExitInstance(0);
    }

    void missingTlistInd() {
        // Starts without the file so that an entry found afterwards must come from this start-up.
        fs::remove(m_dir + "home/.odbc.ini");
        const std::string program = m_dir + "program-without-tlist/";
        fs::create_directories(program);
        // Copies every index file but tlist.ind, the one under test. Overwriting lets the test run
        // again in a folder left by an earlier run.
        for (const char* f : {"rlist.ind", "rlist.orf", "tlist.orf"})
            fs::copy_file(m_program + f, program + f, fs::copy_options::overwrite_existing);
        StagedMachine machine(program, m_cd, tempDir());
        app::ProgramState state;
        app::Startup startup(state);
        startup.InitInstance();
        QCOMPARE(machine.messages.size(), std::size_t{1});
        QCOMPARE(machine.messages[0].text,
                 QString::fromUtf8("Відсутні потрібні файли. Переінсталюйте програму."));
        QCOMPARE(startup.pendingQuit(), std::optional<int>(0));
        QVERIFY(!startup.frame());
        QVERIFY(machine.fonts.added.empty());
        // The data source was registered before the index files were tried.
        QVERIFY(odbcIni().find("zentari-tavena1.00") != std::string::npos);
        startup.ExitInstance(0);
    }

    void indexFilesHeldByAnotherCopy() {
        // Declared first and therefore destroyed last, so the exclusive hold on the files lasts
        // through the whole start-up. The program reports files it cannot open this way with the
        // same message as missing ones.
        index::IndexFiles held;
        QVERIFY(held.Open(m_program, index::IndexFiles::Locking::Exclusive));
        StagedMachine machine(m_program, m_cd, tempDir());
        app::ProgramState state;
        app::Startup startup(state);
        startup.InitInstance();
        QCOMPARE(machine.messages.size(), std::size_t{1});
        QCOMPARE(machine.messages[0].text,
                 QString::fromUtf8("Відсутні потрібні файли. Переінсталюйте програму."));
        QCOMPARE(startup.pendingQuit(), std::optional<int>(0));
        startup.ExitInstance(0);
    }

    // An rlist.orf that opens but is no index file: the message of a missing
    // one, quit code 0, and nothing aborts.
    void unusableHeadwordFile_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("a folder") << QStringLiteral("folder");
        // Reads at an unmapped address fail, so deriving the letter positions does.
        QTest::newRow("unreadable") << QStringLiteral("/proc/self/mem");
    }
    void unusableHeadwordFile() {
        QFETCH(QString, kind);
        // Each row gets its own numbered folder, so the folder made as rlist.orf for one row
        // cannot stand in the way of the link made for the next.
        const std::string program = m_dir + "program-" + std::to_string(++m_run) + "/";
        fs::create_directories(program);
        for (const char* f : {"rlist.ind", "tlist.orf", "tlist.ind"})
            fs::copy_file(m_program + f, program + f, fs::copy_options::overwrite_existing);
        if (kind == QStringLiteral("folder"))
            fs::create_directory(program + "rlist.orf");
        else
            fs::create_symlink(kind.toStdString(), program + "rlist.orf");
        StagedMachine machine(program, m_cd, tempDir());
        app::ProgramState state;
        app::Startup startup(state);
        startup.InitInstance();
        QCOMPARE(machine.messages.size(), std::size_t{1});
        QCOMPARE(machine.messages[0].text,
                 QString::fromUtf8("Відсутні потрібні файли. Переінсталюйте програму."));
        QCOMPARE(startup.pendingQuit(), std::optional<int>(0));
        QVERIFY(!startup.frame());
        // A failed open must leave the index closed, not half open with the three good files.
        QVERIFY(!state.index.isOpen());
        startup.ExitInstance(0);
    }

    void placementAtTheStoredRectangle_data() {
        QTest::addColumn<QString>("position");
        QTest::addColumn<QRect>("expected");  // width/height -1: the minimum size
        // A null position means that no Position value is staged at all, as on a machine where the
        // program has not run before.
        QTest::newRow("first start") << QString() << QRect(0, 0, -1, -1);
        // Windows parks minimised windows at -32000, so such a rectangle is off the screen; the
        // expected result is the top left corner at the minimum size.
        QTest::newRow("minimised at exit")
            << QStringLiteral("-32000,-32000,-31840,-31972~~~\"\"") << QRect(0, 0, -1, -1);
        // The stored numbers are edges, not a size: 1010 - 10 gives a width of 1000 and 760 - 20 a
        // height of 740.
        QTest::newRow("stored") << QStringLiteral("10,20,1010,760~1 ( 8pt)~10~\"Arial\"")
                                << QRect(10, 20, 1000, 740);
        // The edges give only 100 by 100, below the minimum, so the position 30,40 is kept and the
        // size is raised.
        QTest::newRow("too small")
            << QStringLiteral("30,40,130,140~~~\"\"") << QRect(30, 40, -1, -1);
    }
    void placementAtTheStoredRectangle() {
        QFETCH(QString, position);
        QFETCH(QRect, expected);
        StagedMachine machine(m_program, m_cd, tempDir());
        if (!position.isEmpty()) {
            machine.settings.key = true;
            machine.settings.values["Position"] = position.toStdString();
        }
        app::ProgramState state;
        app::Startup startup(state);
        startup.InitInstance();
        ui::C3WaySplitterFrame* frame = startup.frame();
        QVERIFY(frame);
        // Computed after InitInstance because it depends on the screen size held in the program
        // state.
        const QSize minimum =
            ui::C3WaySplitterFrame::MinimumTrackSize(state.screenWidth, state.screenHeight);
        QCOMPARE(frame->minimumSize(), minimum);
        // A negative width in the row stands for the minimum, which the data function cannot know
        // in advance.
        const QSize size = expected.width() < 0 ? minimum : expected.size();
        QCOMPARE(frame->geometry(), QRect(expected.topLeft(), size));
        startup.ExitInstance(0);
    }

    // A copy started with a word hands over to the running copy; when that
    // copy does not take the word, the user is told rather than left without it.
    void aWordTheRunningCopyDoesNotTakeIsReported_data() {
        QTest::addColumn<bool>("taken");
        QTest::newRow("taken") << true;
        QTest::newRow("not taken") << false;
    }
    void aWordTheRunningCopyDoesNotTakeIsReported() {
        QFETCH(bool, taken);
        // The running copy's window: it answers, and takes texts or not.
        struct RunningCopy final : platform::InstanceChannel {
            bool takes = true;
            std::vector<std::string> words;
            // Answers the one message by which a second copy looks for a running one; any other
            // message gets 0.
            std::optional<std::uint32_t> send(const std::string&, std::uint32_t message,
                                              std::uint32_t, std::uint32_t) override {
                return message == app::kInstanceMessage ? app::kInstanceAnswer : 0u;
            }
            // A refused text is not recorded, so words holds just what the running copy accepted.
            bool sendText(const std::string&, std::uint32_t, const std::string& text) override {
                if (takes) words.push_back(text);
                return takes;
            }
            bool listen(const std::string&, Handler, TextHandler) override { return false; }
            void close() override {}
        } running;
        running.takes = taken;
        // Puts the fake channel in place for this scope. It is declared after running, so it is
        // destroyed before the object it points to.
        platform::ScopedService<platform::InstanceChannel> channel{
            &platform::Platform::instanceChannel, &running};
        StagedMachine machine(m_program, m_cd, tempDir());
        // Must be staged before InitInstance, which otherwise would find no other copy and start
        // normally.
        machine.semaphores.counts[app::kSingleInstanceName] = 1;  // a copy holds it
        app::ProgramState state;
        app::Startup startup(state);
        startup.setStartWord(QString::fromUtf8("ходив"));
        // InitInstance returns true here although the program is to end; the pending quit code
        // carries that decision.
        QVERIFY(startup.InitInstance());
        QCOMPARE(startup.pendingQuit(), std::optional<int>(app::kQuitRefused));
        if (taken) {
            QVERIFY(machine.messages.empty());
            QCOMPARE(running.words, std::vector<std::string>{"ходив"});
        } else {
            QCOMPARE(machine.messages.size(), std::size_t{1});
            QCOMPARE(machine.messages[0].text, app::WordNotHandedOverMessage());
        }
        startup.ExitInstance(app::kQuitRefused);
    }

    void aboutBox() {
        StagedMachine machine(m_program, m_cd, tempDir());
        app::ProgramState state;
        app::Startup startup(state);
        startup.setAboutHandler([](QWidget* owner) { app::RunAboutBox(owner); });
        startup.InitInstance();
        QString title, version;
        bool owned = false;
        // Queued before the command is triggered, because the modal box holds up trigger() until
        // it is closed. The lambda then runs inside the box's event loop, and the locals it
        // captures by reference are still alive.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            QVERIFY(box);
            QCOMPARE(box->windowTitle(), QString::fromUtf8("Про програму"));
            // The owner and the texts are copied out while the box is open, as the checks after
            // trigger() cannot count on it still existing.
            owned = box->parentWidget() == startup.frame();
            title = box->findChild<QLabel*>(QStringLiteral("aboutTitle"))->text();
            version = box->findChild<QLabel*>(QStringLiteral("aboutVersion"))->text();
            auto* ok = box->findChild<QPushButton*>(QStringLiteral("aboutOk"));
            QVERIFY(ok->isDefault());
            // Closes the box and so lets trigger() return; without it the test would hang.
            ok->click();
        });
        startup.frame()->commandAction(ui::kCmdAbout)->trigger();
        // Also fails if the lambda never got as far as the box, since owned starts as false.
        QVERIFY(owned);
        QCOMPARE(title, QString::fromUtf8("\"Орвелія\""));
        QCOMPARE(version, QString::fromUtf8("Версія 1.00"));
        startup.ExitInstance(0);
    }

    void errorsOfAHandlerAreShownAndAbandoned_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");  // empty: whatever the library says
        // The shown text puts the reason first and the path after it, the reverse of the FileError
        // arguments.
        QTest::newRow("file error")
            << int(Throw::File) << QStringLiteral("cannot write: /nowhere/blk$00.tmp");
        QTest::newRow("database error")
            << int(Throw::Database) << QStringLiteral("[unixODBC] no such table: nom");
        // The wording of this exception belongs to the standard library, so the row leaves the
        // text empty and the test only asks that some message is shown.
        QTest::newRow("out of range") << int(Throw::OutOfRange) << QString();
        QTest::newRow("bad alloc") << int(Throw::BadAlloc) << QStringLiteral("std::bad_alloc");
        QTest::newRow("length error") << int(Throw::LengthError) << QString();
        QTest::newRow("runtime error")
            << int(Throw::Runtime) << QStringLiteral("a handler went wrong");
    }
    void errorsOfAHandlerAreShownAndAbandoned() {
        QFETCH(int, kind);
        QFETCH(QString, text);
        StagedMachine machine(m_program, m_cd, tempDir());
        Thrower thrower;
        QEvent event(static_cast<QEvent::Type>(QEvent::User + kind));
        // QCoreApplication passes sent events through the application object, so the exception
        // must be caught there. The call still reports true, as for a handled event, and nothing
        // escapes into the test.
        QVERIFY(QCoreApplication::sendEvent(&thrower, &event));
        QCOMPARE(thrower.finished, 0);
        QCOMPARE(machine.messages.size(), std::size_t{1});
        QVERIFY(machine.messages[0].kind == app::MessageKind::Critical);
        QCOMPARE(machine.messages[0].caption, QStringLiteral("tavena"));
        if (!text.isEmpty()) QCOMPARE(machine.messages[0].text, text);
        QVERIFY(!machine.messages[0].text.isEmpty());
        // The program goes on: the next event is handled as usual.
        QEvent fine(QEvent::None);
        // QEvent::None lies below User, so it takes the base-class path and throws nothing.
        QCoreApplication::sendEvent(&thrower, &fine);
    }
};

// The order matters: the private home is set before anything can read settings from it, and the
// web engine is prepared before the application object exists. That object must in turn be there
// before a test creates widgets or sends events.
int main(int argc, char** argv) {
    privateHome(appTestDir("app_startup_test"));
    kelmar::app::PrepareWebEngine();
    kelmar::app::CKelmarApp app(argc, argv);
    AppStartupTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "app_startup_test.moc"
