#include "index/form_index_loader.h"

namespace kelmar::ui {
namespace {

// Well below what a user notices between a key press and its page.
constexpr auto kSlice = std::chrono::milliseconds(8);
// The check of a ready cache runs while the first page loads: shorter still.
constexpr auto kCheckSlice = std::chrono::milliseconds(3);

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
    // Even opening a ready index reads it whole once: that is done at idle
    // time too, a slice at a time, off the start's path.
    m_idle.start();
}

bool FormIndexLoader::beginOpen() {
    try {
        m_source = index::DescribeFormIndexSource(m_databasePath, m_programDir);
        m_path = index::FormIndexCachePath(m_source.databasePath);
        if (m_path.empty()) return false;
    } catch (const std::exception&) {
        // Without the files there is nothing to index; the search works as ever.
        return false;
    }
    m_verifying = !m_index.BeginOpen(m_path, m_source);
    if (!m_verifying) return makeBuilder();
    return true;
}

bool FormIndexLoader::makeBuilder() {
    try {
        m_builder = std::make_unique<index::FormIndexBuilder>(m_source, m_rowCount, m_path);
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

void FormIndexLoader::step() {
    if (m_verifying) {
        const std::optional<index::FormIndex::OpenResult> verdict = m_index.VerifyStep(kCheckSlice);
        if (!verdict) return;
        m_verifying = false;
        if (*verdict == index::FormIndex::OpenResult::Ok) {
            finish(true);
        } else if (m_built || !makeBuilder()) {
            // What was just built does not read back: go without the list.
            finish(false);
        }
        return;
    }
    if (!m_builder) {
        if (!beginOpen()) m_idle.stop();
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
    m_builder.reset();
    m_built = true;
    m_verifying = !m_index.BeginOpen(m_path, m_source);
    if (!m_verifying) finish(false);
}

void FormIndexLoader::finish(bool opened) {
    m_idle.stop();
    m_builder.reset();
    if (m_shownPercent >= 0) emit message(QStringLiteral(" "));
    m_ready = opened;
    if (opened) emit ready();
}

}  // namespace kelmar::ui
