// Writes the thirteen templates, <dir>/<id>.htm, from the layout table.
// Run by the "render-templates" target when the table changes; the program
// carries the written files.
#include <fstream>
#include <iostream>
#include <string>

#include "render/paradigm_layouts.h"

namespace {

using namespace kelmar::render;

// Each attribute starts with its own space, so the result can follow a tag name directly. A span
// of 1 is HTML's default and is left out: colSpan 3 with rowSpan 1 gives only colspan="3".
std::string spans(const LayoutCell& c) {
    std::string out;
    if (c.colSpan > 1) out += " colspan=\"" + std::to_string(c.colSpan) + "\"";
    if (c.rowSpan > 1) out += " rowspan=\"" + std::to_string(c.rowSpan) + "\"";
    return out;
}

std::string cellHtml(const LayoutCell& c, int columnCount) {
    // A cell as wide as the whole table is centred. Empty labels and fixed cells don't use this.
    const std::string centre = c.colSpan == columnCount ? " align=\"center\"" : "";
    switch (c.kind) {
        case CellKind::Label:
            if (c.text.empty()) return "<td bgcolor=\"#C0C0C0\"" + spans(c) + "></td>";
            return "<td bgcolor=\"#C0C0C0\"" + spans(c) + centre + "><b><font color=\"#000080\">" +
                   c.text + "</font></b></td>";
        case CellKind::Value:
            return "<td" + spans(c) + centre + "><p style=\"margin-left: 10\">Field__" +
                   std::to_string(c.field) + "</p></td>";
        case CellKind::Fixed:
            return "<td" + spans(c) + "><p style=\"margin-left: 10\">" +
                   std::string(kFixedCellMarkup) + "</p></td>";
    }
    // Reached only if kind holds none of the listed values. The row then gets a blank line instead
    // of a cell.
    return {};
}

std::string templateHtml(const TemplateLayout& t) {
    // The page declares UTF-8, so the compiler's narrow literals must be UTF-8 too, or the en dash
    // comes out wrong.
    const char* dash = t.hyphen ? "-" : "\u2013";
    std::string out;
    out += "<html>\r\n<head>\r\n";
    out += "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">\r\n";
    out += "<meta http-equiv=\"Content-Language\" content=\"uk\">\r\n";
    // Title and label text go in without escaping, so the layout table must hold them ready for
    // HTML.
    out += "<title>" + t.title + "</title>\r\n</head>\r\n";
    out += "<body bgcolor=\"#F0F0F0\">\r\n<font face=\"Arial\" size=\"2\">\r\n";
    out +=
        "<h4 align=\"center\"><font color=\"#CC3300\">[WORD]</font><font color=\"#008080\">"
        "<span style=\"font-weight: 400\"> ";
    out += dash;
    out += " [gram]</span></font></h4>\r\n";
    out +=
        "<h4 align=\"center\"><span style=\"font-weight: 400\"><i>[(sem comment)]</i></span>"
        "</h4>\r\n";
    out += "<hr>\r\n";
    out += "<table border=\"1\" align=\"center\" cellpadding=\"2\" cellspacing=\"0\">\r\n";
    for (const LayoutRow& row : t.rows) {
        out += "<tr>\r\n";
        for (const LayoutCell& c : row) out += "  " + cellHtml(c, t.columnCount) + "\r\n";
        out += "</tr>\r\n";
    }
    out += "</table>\r\n";
    out += "<p>*[text]</p>\r\n";
    out += "</font>\r\n</body>\r\n</html>\r\n";
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: render_template_gen DIR\n";
        return 2;
    }
    for (const TemplateLayout& t : TemplateLayouts()) {
        const std::string path = std::string(argv[1]) + "/" + std::to_string(t.id) + ".htm";
        // Binary mode keeps the explicit \r\n as written; text mode on Windows would turn it into
        // \r\r\n. The directory must already exist, since opening a file doesn't create it.
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file << templateHtml(t);
        // Flushing first brings out errors of buffered writes. A failed open is caught here as
        // well, because the stream is then already in a failed state. Files written before the
        // failure stay.
        if (!file.flush()) {
            std::cerr << "cannot write " << path << "\n";
            return 1;
        }
    }
    return 0;
}
