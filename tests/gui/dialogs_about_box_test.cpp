// The about box as a screen reader meets it: its two texts are read with the
// dialog and its button, and the icon has a name.
#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "app/about_box.h"

using namespace kelmar;

// Queues the check before RunAboutBox blocks, so the lambda runs inside the modal loop of the box
// and sees it as the active modal widget. The lambda can use the local flag by reference because
// the slot is still waiting in that call. Once the button is clicked the loop ends, control
// returns to the slot, and the flag shows whether the check got to its end.
class AboutBoxTest : public QObject {
    Q_OBJECT
private slots:
    void textsAreReadAndTheIconIsNamed() {
        bool looked = false;
        // The box is modal: it is looked at from the loop it runs.
        QTimer::singleShot(0, [&] {
            QWidget* box = QApplication::activeModalWidget();
            QVERIFY(box);
            // The guard clicks OK however the lambda is left. A failed QVERIFY returns from the
            // lambda alone, and without the click the modal loop would go on waiting.
            const auto cleanup = qScopeGuard([box] {
                if (auto* ok = box->findChild<QPushButton*>(QStringLiteral("aboutOk"))) ok->click();
            });
            QCOMPARE(box->objectName(), QStringLiteral("aboutBox"));
            const QStringList texts{QString::fromUtf8("\"Орвелія\""),
                                    QString::fromUtf8("Версія 1.00")};
            for (const QString& name :
                 {QStringLiteral("aboutTitle"), QStringLiteral("aboutVersion")}) {
                auto* label = box->findChild<QLabel*>(name);
                QVERIFY2(label, qPrintable(name));
                QAccessibleInterface* a = QAccessible::queryAccessibleInterface(label);
                QVERIFY(texts.contains(a->text(QAccessible::Name)));
            }
            for (QObject* reader :
                 {static_cast<QObject*>(box),
                  static_cast<QObject*>(box->findChild<QPushButton*>(QStringLiteral("aboutOk")))}) {
                QAccessibleInterface* a = QAccessible::queryAccessibleInterface(reader);
                QVERIFY(a);
                // Two readers and two texts make four checks, so neither the box nor its button
                // may leave out a text.
                for (const QString& text : texts)
                    QVERIFY2(a->text(QAccessible::Description).contains(text),
                             qPrintable(reader->objectName() + QStringLiteral(": ") + text));
            }
            auto* icon = box->findChild<QLabel*>(QStringLiteral("aboutIcon"));
            QVERIFY(icon);
            QAccessibleInterface* a = QAccessible::queryAccessibleInterface(icon);
            QVERIFY(!a->text(QAccessible::Name).isEmpty());
            QVERIFY(a->text(QAccessible::Name).contains(QString::fromUtf8("Орвелія")));
            // Set last: a check that fails earlier leaves it false.
            looked = true;
        });
        app::RunAboutBox(nullptr);
        QVERIFY(looked);
    }
};

QTEST_MAIN(AboutBoxTest)
#include "dialogs_about_box_test.moc"
