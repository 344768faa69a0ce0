#include "index/article_words_loader.h"

namespace kelmar::ui {
namespace {

// As the form index's slices: well below what a user notices.
constexpr auto kSlice = std::chrono::milliseconds(8);
constexpr auto kCheckSlice = std::chrono::milliseconds(3);

}  // namespace

ArticleWordsLoader::ArticleWordsLoader(QObject* parent) : QObject(parent) {
    m_idle.setInterval(0);
    connect(&m_idle, &QTimer::timeout, this, &ArticleWordsLoader::step);
}

ArticleWordsLoader::~ArticleWordsLoader() = default;

void ArticleWordsLoader::start(const index::FormIndex& forms, const std::string& databasePath,
                               const std::string& programDir) {
    m_forms = &forms;
    try {
        m_source = index::DescribeFormIndexSource(databasePath, programDir);
        m_path = index::ArticleWordsCachePath(m_source.databasePath);
    } catch (const std::exception&) {
        m_path.clear();
    }
    if (!m_path.empty()) m_verifying = !m_words.BeginOpen(m_path, m_source);
    m_idle.start();
}

void ArticleWordsLoader::step() {
    try {
        if (m_path.empty()) return finish();
        if (m_verifying) {
            const std::optional<index::ArticleWords::OpenResult> verdict =
                m_words.VerifyStep(kCheckSlice);
            if (!verdict) return;
            m_verifying = false;
            if (*verdict == index::ArticleWords::OpenResult::Ok) {
                m_wordsReady = true;
                return finish();
            }
            if (m_built) return finish();  // what was just built does not read back
        }
        if (!m_builder)
            m_builder = std::make_unique<index::ArticleWordsBuilder>(m_source, *m_forms, m_path);
        if (!m_builder->Step(kSlice)) return;
        m_builder.reset();
        m_built = true;
        m_verifying = !m_words.BeginOpen(m_path, m_source);
        if (!m_verifying) finish();
    } catch (const std::exception&) {
        // A cache that cannot be written, a database that fails: the drop-down
        // goes without the units.
        finish();
    }
}

void ArticleWordsLoader::finish() {
    m_idle.stop();
    m_builder.reset();
    // The headwords for the suggestions: one read of the form index's rows.
    if (!m_suggester) m_suggester = std::make_unique<index::Suggester>(*m_forms);
    emit ready();
}

}  // namespace kelmar::ui
