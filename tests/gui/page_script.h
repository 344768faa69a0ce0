// Runs a script in a page of the real engine and waits for its answer.
#pragma once

#include <QVariant>
#include <QWebEnginePage>
#include <QtTest>

namespace kelmar::testing {

inline QVariant RunPageScript(QWebEnginePage* page, const QString& script) {
    QVariant result;
    bool done = false;
    page->runJavaScript(script, [&](const QVariant& v) {
        result = v;
        done = true;
    });
    if (!QTest::qWaitFor([&] { return done; }, 60000)) qWarning("script did not answer");
    return result;
}

}  // namespace kelmar::testing
