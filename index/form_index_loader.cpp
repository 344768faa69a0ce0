#include "index/form_index_loader.h"

namespace kelmar::ui {
namespace {

// Well below what a user notices between a key press and its page.
constexpr auto kSlice = std::chrono::milliseconds(8);

}  // namespace

FormIndexLoader::FormIndexLoader(QObject* parent) : QObject(parent) {
    // A zero timer fires whenever the event loop has nothing else to do.
    m_idle.setInterval(0);
    connect(&m_idle, &QTimer::timeout, this, &FormIndexLoader::step);
}

FormIndexLoader::~FormIndexLoader() = default;

void FormIndexLoader::start(const std::string& databasePath, const std::string& programDir,
                            int rowCount) {
    m_databasePath = databasePath;
    m_programDir = programDir;
    m_rowCount = rowCount;
    // Even opening a ready index reads it whole once: that waits for idle time too.
    m_idle.start();
}

bool FormIndexLoader::openOrPrepare() {
    try {
        m_source = index::DescribeFormIndexSource(m_databasePath, m_programDir);
        m_path = index::FormIndexCachePath(m_source.databasePath);
        if (m_path.empty()) return false;
        if (m_index.Open(m_path, m_source) == index::FormIndex::OpenResult::Ok) {
            finish(true);
            return false;
        }
        m_builder = std::make_unique<index::FormIndexBuilder>(m_source, m_rowCount, m_path);
    } catch (const std::exception&) {
        // Without the files there is nothing to index; the search works as ever.
        return false;
    }
    return true;
}

void FormIndexLoader::step() {
    if (!m_builder) {
        if (!openOrPrepare()) m_idle.stop();
        return;
    }
    bool done = false;
    try {
        done = m_builder->Step(kSlice);
    } catch (const std::exception&) {
        // A cache that cannot be written, a database that fails: the search
        // bar simply goes without the list.
        finish(false);
        return;
    }
    if (!done) {
        if (m_builder->percent() != m_shownPercent) {
            m_shownPercent = m_builder->percent();
            emit message(QStringLiteral("Покажчик форм: %1 %").arg(m_shownPercent));
        }
        return;
    }
    finish(m_index.Open(m_path, m_source) == index::FormIndex::OpenResult::Ok);
}

void FormIndexLoader::finish(bool opened) {
    m_idle.stop();
    m_builder.reset();
    if (m_shownPercent >= 0) emit message(QStringLiteral(" "));
    m_ready = opened;
    if (opened) emit ready();
}

}  // namespace kelmar::ui
