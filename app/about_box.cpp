#include "app/about_box.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

namespace kelmar::app {
namespace {

// Dialog units of an 8-point dialog font at 96 dpi.
constexpr int kDluX = 3, kDluY = 13;  // pixels per 2 (x) and per 8 (y) units
// The product is formed before the division, so a fraction is dropped only once: 217 units across
// give 651 / 2 = 325 pixels.
int dluX(int units) { return units * kDluX / 2; }
// Same rounding down as dluX: 48 units give 624 / 8 = 78 pixels.
int dluY(int units) { return units * kDluY / 8; }

}  // namespace

void RunAboutBox(QWidget* owner) {
    QDialog box(owner);
    box.setObjectName(QStringLiteral("aboutBox"));
    box.setWindowTitle(QString::fromUtf8("Про програму"));
    box.setFixedSize(dluX(217), dluY(48));
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPointSize(8);
    box.setFont(font);

    auto* icon = new QLabel(&box);
    icon->setObjectName(QStringLiteral("aboutIcon"));
    icon->setPixmap(ProgramIcon().pixmap(32, 32));
    icon->setAccessibleName(QString::fromUtf8("Значок програми «Орвелія»"));
    auto* title = new QLabel(QString::fromUtf8("\"Орвелія\""), &box);
    title->setObjectName(QStringLiteral("aboutTitle"));
    auto* version = new QLabel(QString::fromUtf8("Версія 1.00"), &box);
    version->setObjectName(QStringLiteral("aboutVersion"));
    auto* ok = new QPushButton(QStringLiteral("OK"), &box);
    ok->setObjectName(QStringLiteral("aboutOk"));
    ok->setDefault(true);
    QObject::connect(ok, &QPushButton::clicked, &box, &QDialog::accept);
    // A screen reader speaks the focused button and the dialog, not labels
    // beside them: both carry the two texts.
    const QString texts = title->text() + QStringLiteral(", ") + version->text();
    box.setAccessibleDescription(texts);
    ok->setAccessibleDescription(texts);

    auto* column = new QVBoxLayout;
    column->addWidget(title);
    column->addWidget(version);
    auto* row = new QHBoxLayout(&box);
    row->addWidget(icon, 0, Qt::AlignTop);
    row->addLayout(column, 1);
    row->addWidget(ok, 0, Qt::AlignTop);
    box.exec();
}

}  // namespace kelmar::app
