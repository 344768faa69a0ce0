// The form index in the program: opened from the user's cache folder, or
// built there, at idle time on the user-interface thread, a short slice at a
// time (the check of a ready cache too), so that neither the start nor a
// selection waits more than a few milliseconds for it.
#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <memory>
#include <string>

#include "index/form_index.h"

namespace kelmar::ui {

class FormIndexLoader : public QObject {
    Q_OBJECT
public:
    explicit FormIndexLoader(QObject* parent = nullptr);
    ~FormIndexLoader() override;

    // Opens the cache of the data set or builds it, at idle time. rowCount is
    // the word list's. Without a cache folder, or when the data cannot be read,
    // the index stays unavailable and nothing is reported.
    void start(const std::string& databasePath, const std::string& programDir, int rowCount);

    // Null until the index is ready.
    const index::FormIndex* formIndex() const { return m_ready ? &m_index : nullptr; }

signals:
    // The status bar's message pane: "Покажчик форм: 37 %" while building,
    // " " when done.
    void message(const QString& text);
    void ready();

private:
    void step();
    // The first idle step: starts opening the cache, or makes the builder
    // when there is none to open; false when there is nothing to do.
    bool beginOpen();
    bool makeBuilder();
    void finish(bool opened);

    std::string m_databasePath, m_programDir;
    int m_rowCount = 0;
    index::FormIndex m_index;
    index::FormIndexSource m_source;
    std::string m_path;
    std::unique_ptr<index::FormIndexBuilder> m_builder;
    QTimer m_idle;
    int m_shownPercent = -1;
    bool m_verifying = false;  // the cache's check goes on in the idle steps
    bool m_built = false;
    bool m_ready = false;
};

}  // namespace kelmar::ui
