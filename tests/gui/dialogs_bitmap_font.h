// Writes a small bitmap (BDF) font for tests: one face of a family, Latin and
// Cyrillic letters (enough for the display to count it as Cyrillic), at one
// pixel size, drawn as hollow boxes.
#pragma once
#include <QFile>
#include <QString>
#include <QTextStream>

namespace dialogs_test {

// Returns false if the file cannot be opened. Each glyph row is written as a single byte, so the
// cell may be at most 8 pixels wide, which holds for pixels up to 15. The STARTPROPERTIES number
// must equal the property lines that follow, 13 here, and CHARS the number of codes, 193.
inline bool writeBitmapFont(const QString& path, const QString& family, int pixels, bool bold) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    QTextStream out(&file);
    QList<int> codes;
    for (int c = 0x20; c <= 0x7E; ++c) codes << c;
    for (int c = 0x400; c <= 0x45F; ++c) codes << c;
    codes << 0x490 << 0x491;
    // Integer arithmetic throughout, with ascent and descent adding up to pixels: 11 gives width
    // 6, ascent 9 and descent 2, and 13 gives 7, 11 and 2.
    const int width = pixels / 2 + 1, ascent = pixels - pixels / 5, descent = pixels - ascent;
    const QString weight = bold ? QStringLiteral("Bold") : QStringLiteral("Medium");
    out << "STARTFONT 2.1\n"
        << "FONT -test-" << family << "-" << weight.toLower() << "-r-normal--" << pixels << "-"
        << pixels * 720 / 96 << "-96-96-p-" << width * 10 << "-iso10646-1\n"
        << "SIZE " << pixels * 72 / 96 << " 96 96\n"
        << "FONTBOUNDINGBOX " << width << " " << pixels << " 0 " << -descent << "\n"
        << "STARTPROPERTIES 13\n"
        << "FAMILY_NAME \"" << family << "\"\n"
        << "WEIGHT_NAME \"" << weight << "\"\n"
        << "SLANT \"R\"\nSETWIDTH_NAME \"Normal\"\n"
        << "PIXEL_SIZE " << pixels << "\n"
        << "POINT_SIZE " << pixels * 720 / 96 << "\n"
        << "RESOLUTION_X 96\nRESOLUTION_Y 96\nSPACING \"P\"\n"
        << "CHARSET_REGISTRY \"ISO10646\"\nCHARSET_ENCODING \"1\"\n"
        << "FONT_ASCENT " << ascent << "\nFONT_DESCENT " << descent << "\n"
        << "ENDPROPERTIES\n"
        << "CHARS " << codes.size() << "\n";
    for (int c : codes) {
        out << "STARTCHAR u" << Qt::hex << c << Qt::dec << "\nENCODING " << c << "\n"
            << "SWIDTH 500 0\nDWIDTH " << width << " 0\n"
            << "BBX " << width << " " << pixels << " 0 " << -descent << "\nBITMAP\n";
        for (int row = 0; row < pixels; ++row) {
            const bool edge = row == 0 || row == pixels - 1;
            // Bits are aligned to the left of the byte. For width 6 the top and bottom rows are
            // FC, six set bits, and the rows between are 84, just the first and the sixth.
            const unsigned bits =
                edge ? ((1u << width) - 1) << (8 - width) : (0x80u | (0x80u >> (width - 1)));
            out << QString::asprintf("%02X\n", bits & 0xFF);
        }
        out << "ENDCHAR\n";
    }
    out << "ENDFONT\n";
    return true;
}

}  // namespace dialogs_test
