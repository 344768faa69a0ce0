// Build step: draws the splash picture (340 × 340, 24-bit) into a PNG.
//   splash_picture OUTPUT.png
// Run with QT_QPA_PLATFORM=offscreen; uses whatever sans/serif faces with
// Cyrillic letters the build machine has.
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

namespace {

// Side of the square picture in pixels. Frames, gradients and text boxes derive from it across,
// but the vertical positions in main are fixed numbers, so a new side means placing the rows
// again.
constexpr int kSide = 340;

const QColor kInk(0x2E, 0x4A, 0x5C);     // slate blue
const QColor kAccent(0x9C, 0x5B, 0x3F);  // muted brick
const QColor kPaper(0xF4, 0xEF, 0xE3);   // warm cream
const QColor kMist(0xD9, 0xE6, 0xE4);    // pale sea green

// A row of small embroidery-like crosses and diamonds across the picture.
void drawOrnamentBand(QPainter& p, int y) {
    p.save();
    p.setPen(Qt::NoPen);
    const int step = 20;
    // x runs from 30 to 310 in steps of 20, giving 15 shapes. Even positions are diamonds, so the
    // band begins and ends with one and stays symmetric about x = 170.
    for (int x = 30; x <= kSide - 30; x += step) {
        const bool diamond = ((x - 30) / step) % 2 == 0;
        QPainterPath shape;
        if (diamond) {
            shape.moveTo(x, y - 6);
            shape.lineTo(x + 6, y);
            shape.lineTo(x, y + 6);
            shape.lineTo(x - 6, y);
            shape.closeSubpath();
            p.setBrush(kAccent);
        } else {
            shape.addRect(x - 1.5, y - 5, 3, 10);
            shape.addRect(x - 5, y - 1.5, 10, 3);
            p.setBrush(kInk);
        }
        p.drawPath(shape);
    }
    p.restore();
}

// An open book drawn from two curved pages.
void drawBook(QPainter& p, QPointF centre) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(kInk, 2.2);
    pen.setJoinStyle(Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(QColor(0xFF, 0xFC, 0xF5));
    // side mirrors every x offset, so one outline serves both pages. It runs from the spine along
    // the top edge, down the outer edge at 58 and back to the spine 38 below centre.
    for (int side : {-1, 1}) {
        QPainterPath page;
        page.moveTo(centre);
        page.cubicTo(centre + QPointF(side * 18, -12), centre + QPointF(side * 40, -12),
                     centre + QPointF(side * 58, -4));
        page.lineTo(centre + QPointF(side * 58, 34));
        page.cubicTo(centre + QPointF(side * 40, 26), centre + QPointF(side * 18, 26),
                     centre + QPointF(0, 38));
        page.closeSubpath();
        p.drawPath(page);
        p.setPen(QPen(kMist.darker(140), 1.2));
        for (int line = 0; line < 4; ++line) {
            // Text lines start at y = 4, 11, 18 and 25 and rise by 3 towards the outer edge.
            const double y = 4 + line * 7;
            p.drawLine(centre + QPointF(side * 10, y), centre + QPointF(side * 48, y - 3));
        }
        // The text lines changed the pen; without this the second page would get their thin, pale
        // outline.
        p.setPen(pen);
    }
    p.restore();
}

// The hint steers Qt to a similar face when the family is not installed. Sizes are in pixels, so
// the layout does not depend on the screen's resolution.
QFont face(const QString& family, QFont::StyleHint hint, int pixels, QFont::Weight weight) {
    QFont font(family);
    font.setStyleHint(hint, QFont::PreferAntialias);
    font.setPixelSize(pixels);
    font.setWeight(weight);
    return font;
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    // Checked after the application object is made, because Qt removes its own options from argc.
    // Exit codes are 2 for wrong arguments, 1 for a failed save and 0 for success.
    if (argc != 2) return 2;

    QImage image(kSide, kSide, QImage::Format_RGB888);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);

    QLinearGradient sky(0, 0, 0, kSide);
    sky.setColorAt(0.0, kMist);
    sky.setColorAt(1.0, kPaper);
    // A new QImage holds undefined pixels; this opaque fill sets every one before anything is
    // blended over it.
    p.fillRect(image.rect(), sky);

    QRadialGradient glow(QPointF(kSide / 2.0, 120), 150);
    glow.setColorAt(0.0, QColor(255, 255, 255, 150));
    glow.setColorAt(1.0, QColor(255, 255, 255, 0));
    p.fillRect(image.rect(), glow);

    p.setPen(QPen(kInk, 3));
    p.setBrush(Qt::NoBrush);
    // The half-pixel offset keeps edges sharp: a 3-wide pen centred on 10.5 covers exactly 9 to
    // 12.
    p.drawRoundedRect(QRectF(10.5, 10.5, kSide - 21, kSide - 21), 14, 14);
    p.setPen(QPen(kAccent, 1));
    p.drawRoundedRect(QRectF(17.5, 17.5, kSide - 35, kSide - 35), 10, 10);

    drawBook(p, QPointF(kSide / 2.0, 70));

    p.setPen(kInk);
    p.setFont(face(QStringLiteral("DejaVu Serif"), QFont::Serif, 50, QFont::Bold));
    p.drawText(QRect(0, 128, kSide, 66), Qt::AlignCenter, QStringLiteral("Орвелія"));

    drawOrnamentBand(p, 206);

    p.setPen(kAccent.darker(115));
    p.setFont(face(QStringLiteral("DejaVu Sans"), QFont::SansSerif, 17, QFont::Normal));
    p.drawText(QRect(20, 226, kSide - 40, 50), Qt::AlignCenter | Qt::TextWordWrap,
               QStringLiteral("довідник української мови"));

    p.setPen(kInk.lighter(130));
    p.setFont(face(QStringLiteral("DejaVu Sans"), QFont::SansSerif, 13, QFont::Normal));
    p.drawText(QRect(20, 278, kSide - 40, 24), Qt::AlignCenter,
               QStringLiteral("парадигми · транскрипція · фразеологія"));
    p.drawText(QRect(20, 298, kSide - 40, 24), Qt::AlignCenter,
               QStringLiteral("синоніми · антоніми"));
    // Painting must be finished before the image is saved.
    p.end();

    return image.save(QString::fromLocal8Bit(argv[1]), "PNG") ? 0 : 1;
}
