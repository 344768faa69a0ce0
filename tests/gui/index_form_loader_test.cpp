// The form index in the program: built at idle time with its progress for the
// status bar, a ready cache opened (and checked) at idle time without a word,
// a damaged one built anew.
#include <QSignalSpy>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include "index/form_index.h"
#include "index/form_index_loader.h"
#include "render/lookup_road.h"
#include "tests/gui/ui_fixture.h"

using kelmar::testing::UiWorld;
using kelmar::ui::FormIndexLoader;

// The tests share one world and one cache folder. The first test needs a cache without this index,
// since it expects build messages; the damage test makes sure of a cache itself and works either
// way.
class FormIndexLoaderTest : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<UiWorld> m_world;

    std::string database() const { return m_world->cdRoot + kelmar::db::kDatabaseFileName; }
    // Starts a loader; its messages and whether it came to be ready.
    struct Run {
        // Declared first, so it is destroyed last, after the spies that watch it.
        std::unique_ptr<FormIndexLoader> loader;
        std::unique_ptr<QSignalSpy> messages, ready;
    };
    Run start() {
        Run run;
        run.loader = std::make_unique<FormIndexLoader>();
        // Both spies are connected before start is called, so a signal sent from within start
        // would be recorded too.
        run.messages = std::make_unique<QSignalSpy>(run.loader.get(), &FormIndexLoader::message);
        run.ready = std::make_unique<QSignalSpy>(run.loader.get(), &FormIndexLoader::ready);
        run.loader->start(database(), m_world->programDir, m_world->index.rowCount());
        return run;
    }
    // False while no index is ready. Otherwise the UTF-8 form is turned into cp1251 and then into
    // its search code, the key that Find expects.
    static bool finds(const FormIndexLoader& loader, const char* form) {
        const kelmar::index::FormIndex* forms = loader.formIndex();
        return forms &&
               !forms->Find(kelmar::render::SearchCode(kelmar::cp1251::FromUtf8(form))).empty();
    }

private slots:
    void initTestCase() {
        m_world = std::make_unique<UiWorld>(
            "index_form_loader_test", UiWorld::Built{kelmar::testing::linkedSampleSet(
                                          "form-loader-set", ORVELIA_PROGRAM_DIR, ORVELIA_CD_DIR)});
        // Needs the world's folder, and has to come before the first loader starts so that the
        // cache lands in the test's own folder and not in the user's.
        setenv("XDG_CACHE_HOME", (m_world->dir + "cache").c_str(), 1);
    }
    void cleanupTestCase() { m_world.reset(); }

    void builtWithItsProgressThenOpenedWithoutAWord() {
        Run first = start();
        QVERIFY(!first.loader->formIndex());  // nothing on the caller's path
        QVERIFY(first.ready->wait(30000));
        // At least one progress text and the closing single space, which replaces the progress in
        // the status bar.
        QVERIFY(first.messages->count() >= 2);
        QVERIFY(
            first.messages->first().at(0).toString().startsWith(QStringLiteral("Покажчик форм: ")));
        QCOMPARE(first.messages->last().at(0).toString(), QStringLiteral(" "));
        QVERIFY(finds(*first.loader, "ходив"));

        // The cache is there now: opened and checked at idle time, silently.
        Run second = start();
        QVERIFY(!second.loader->formIndex());
        QVERIFY(second.ready->wait(30000));
        // No message at all is what tells an opened cache from a second build.
        QCOMPARE(second.messages->count(), 0);
        QCOMPARE(second.loader->formIndex()->rowCount(), m_world->index.rowCount());
        QCOMPARE(second.loader->formIndex()->entryCount(), first.loader->formIndex()->entryCount());
        QVERIFY(finds(*second.loader, "ходив"));
    }

    void aDamagedCacheIsBuiltAnew() {
        const std::string path = kelmar::index::FormIndexCachePath(
            kelmar::index::DescribeFormIndexSource(database(), m_world->programDir).databasePath);
        {
            // The inner scope ends this loader before the file it may have open is changed.
            Run build = start();
            QVERIFY(build.ready->wait(30000));
        }
        std::string bytes;
        {
            std::ifstream in(path, std::ios::binary);
            bytes.assign(std::istreambuf_iterator<char>(in), {});
        }
        QVERIFY(bytes.size() > 200);
        // Flips one bit near the end and keeps the length, for example 0x41 becomes 0x51, so a
        // check of the file size alone would not notice the damage.
        bytes[bytes.size() - 2] ^= 0x10;
        // The temporary stream is closed at the end of this statement, so the damaged bytes are
        // written before the next loader starts.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
        Run again = start();
        QVERIFY(again.ready->wait(30000));
        QVERIFY(again.messages->count() >= 2);
        QCOMPARE(again.messages->last().at(0).toString(), QStringLiteral(" "));
        kelmar::index::FormIndex reread;
        QVERIFY(finds(*again.loader, "ходив"));
        // The loader could answer from memory, so a separate index opens the file to prove that a
        // good cache was written back in place of the damaged one.
        QCOMPARE(reread.Open(
                     path, kelmar::index::DescribeFormIndexSource(database(), m_world->programDir)),
                 kelmar::index::FormIndex::OpenResult::Ok);
    }
};

QTEST_MAIN(FormIndexLoaderTest)
#include "index_form_loader_test.moc"
