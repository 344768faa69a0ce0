#include "render/phraseology_page.h"

#include <optional>
#include <string>
#include <string_view>

#include "render/page_text.h"

namespace kelmar::render {
namespace {

constexpr std::string_view kTopFont = "<font face=\"Arial\">";
constexpr std::string_view kTitle =
    "<h4 align=\"center\"><font color=\"#008080\">\r\nВиберіть "
    "фразеологізм\r\n</font>\r\n</h4><hr>\r\n";
// Closes whatever a stored article left open, so it cannot leak into the next heading.
constexpr std::string_view kItemReset[] = {"</font>", "</font>", "</i>", "</b>",
                                           "<font face=\"Arial\">"};
// tabindex lets the keyboard reach each heading.
constexpr std::string_view kHeadingStart =
    "<H4 class = 'blackT' tabindex=0 onMouseOver=\"className='blueT'\" "
    "onMouseOut=\"className='blackT'\" "
    "onClick=\"MakeT(";
// The tooltip carries a combining acute accent after its fourth letter.
constexpr std::string_view kHeadingMiddle = ")\" title=\"Нати\u0301сніть мишею!\"><u>\r\n";
constexpr std::string_view kHeadingEnd = "</u></H4>\r\n";
constexpr std::string_view kBlockStart =
    "<div class = DelT style=\"background-color: #E3E3E3;\" id=div";
constexpr std::string_view kBlockStartEnd = " >\r\n";
constexpr std::string_view kBlockEnd = "</div>\r\n";
constexpr std::string_view kPageClose[] = {"</font>", "</body>", "\r\n"};
// Standard CSS and JavaScript, so that the engine hides and toggles the blocks.
constexpr std::string_view kStyleSheet[] = {"<style>",
                                            "\r\n",
                                            ".blackT{color:Black}",
                                            "\r\n",
                                            ".blueT{color:#800000;cursor:pointer}",
                                            "\r\n",
                                            ".redT{color:red;cursor:pointer}",
                                            "\r\n",
                                            ".DelT{display:none}",
                                            "\r\n",
                                            ".DispT{display:block}",
                                            "\r\n",
                                            "</style>",
                                            "\r\n"};
constexpr std::string_view kScriptStart[] = {
    "<script>", "\r\n", "\tfunction MakeT(nom) {", "\r\n", "\t\tvar div;\r\n\t\tswitch (nom) {",
    "\r\n"};
// Enter or Space on a focused heading acts as its click; preventDefault keeps
// Space from scrolling the page as well.
// Each heading is a button that tells whether its unit is open; MakeT keeps
// that in step.
constexpr std::string_view kScriptEnd =
    "\t\t}\r\n\t}\r\n"
    "\tfunction Expanded(div) {\r\n"
    "\t\tvar h = div.previousElementSibling;\r\n"
    "\t\twhile (h && h.tagName != \"H4\") h = h.previousElementSibling;\r\n"
    "\t\tif (h) h.setAttribute(\"aria-expanded\", div.className == \"DispT\");\r\n"
    "\t}\r\n"
    "\tfor (var h of document.querySelectorAll(\"H4[onclick]\")) {\r\n"
    "\t\th.setAttribute(\"role\", \"button\");\r\n"
    "\t\th.setAttribute(\"aria-expanded\", \"false\");\r\n"
    "\t}\r\n"
    "\tdocument.addEventListener(\"keydown\", function (e) {\r\n"
    "\t\tvar h = e.target;\r\n"
    "\t\tif ((e.key == \"Enter\" || e.key == \" \") && !e.repeat && h.tagName == \"H4\" && "
    "h.onclick) {\r\n"
    "\t\t\te.preventDefault();\r\n"
    "\t\t\th.click();\r\n"
    "\t\t}\r\n"
    "\t});\r\n"
    "</script>\r\n</html>";

void writeCase(PageFiles::Writer& out, const std::string& number) {
    out.write("\t\tcase ");
    out.write(number);
    out.write(":\r\n");
    out.write("\t\t\tdiv = document.getElementById(\"div");
    out.write(number);
    out.write("\");\r\n");
    out.write("\t\t\tif (div.className == \"DispT\")\r\n");
    out.write("\t\t\t\tdiv.className = \"DelT\";\r\n");
    out.write("\t\t\telse\r\n");
    out.write("\t\t\t\tdiv.className = \"DispT\";\r\n");
    out.write("\t\t\tExpanded(div);\r\n");
    out.write("\t\t\tbreak;\r\n");
}

}  // namespace

void ShowPhraseology(ComposeContext& context, std::int32_t article) {
    if (context.waitCursor) context.waitCursor(true);
    // The counter advances before we know whether there is anything to show.
    context.pages.NextPageFile();

    std::optional<PageFiles::Writer> out;
    const auto open = [&] {
        out.emplace(context.pages.create());
        out->write(kPageHead);
        out->write(kTopFont);
        out->write(kTitle);
    };

    int item = 2;
    const auto unit = [&](const std::string& fras, db::StoredArticle text) {
        // A unit whose article record is missing is left out.
        if (!text) return;
        if (!out) open();
        const std::string number = std::to_string(item);
        for (auto piece : kItemReset) out->write(piece);
        out->write(kHeadingStart);
        out->write(number);
        out->write(kHeadingMiddle);
        out->write(UkrToUtf8(fras));
        out->write(kHeadingEnd);
        out->write(kBlockStart);
        out->write(number);
        out->write(kBlockStartEnd);
        out->write(*text);
        out->write(kBlockEnd);
        ++item;
    };
    const auto finished = [&] {
        // Units whose articles are all missing still give the page its frame.
        if (!out) open();
        for (auto piece : kPageClose) out->write(piece);
        for (auto piece : kStyleSheet) out->write(piece);
        for (auto piece : kScriptStart) out->write(piece);
        // Case 1 toggles a block the page does not have; no heading calls it.
        const int last = item - 1;
        for (int n = 1; n <= last; ++n) writeCase(*out, std::to_string(n));
        out->write(kScriptEnd);
        out->close();
        context.pages.show();
    };
    if (!db::ForEachPhraseologyUnit(context.records, article, unit, finished)) {
        // No page will load, so nothing else would turn the cursor off.
        if (context.waitCursor) context.waitCursor(false);
    }
}

}  // namespace kelmar::render
