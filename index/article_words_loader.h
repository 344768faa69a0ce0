// The word index over the articles and the suggestions in the program: once
// the form index is ready, the word index is opened from the cache folder or
// built there, at idle time a short slice at a time, as the form index is;
// then the headwords are read for the suggestions.
#pragma once

#include <QObject>
#include <QTimer>
#include <memory>
#include <string>

#include "index/article_words.h"
#include "index/suggestions.h"

namespace kelmar::ui {

class ArticleWordsLoader : public QObject {
    Q_OBJECT
public:
    explicit ArticleWordsLoader(QObject* parent = nullptr);
    ~ArticleWordsLoader() override;

    // forms: the open form index of the data set; it must outlive the loader.
    // When the cache cannot be read or written the word index stays
    // unavailable; the suggestions come all the same.
    void start(const index::FormIndex& forms, const std::string& databasePath,
               const std::string& programDir);

    // Null until ready.
    const index::ArticleWords* articleWords() const { return m_wordsReady ? &m_words : nullptr; }
    const index::Suggester* suggester() const { return m_suggester.get(); }

signals:
    void ready();

private:
    void step();
    void finish();

    const index::FormIndex* m_forms = nullptr;
    index::FormIndexSource m_source;
    std::string m_path;
    index::ArticleWords m_words;
    std::unique_ptr<index::ArticleWordsBuilder> m_builder;
    std::unique_ptr<index::Suggester> m_suggester;
    QTimer m_idle;
    bool m_verifying = false;
    bool m_built = false;
    bool m_wordsReady = false;
};

}  // namespace kelmar::ui
