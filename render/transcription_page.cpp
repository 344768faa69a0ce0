#include "render/transcription_page.h"

#include <string>
#include <string_view>

namespace kelmar::render {
namespace {

constexpr std::string_view kHeading =
    "<h4 align=\"center\"><font face=\"Arial\" color=\"#008080\">Транскрипція</font></h4><hr>";
constexpr std::string_view kParagraph = "<p align=\"center\">";
constexpr std::string_view kFont = "<font face=\"Divizud\" size=\"5\">";
constexpr std::string_view kClose = "</font></p></body></html>";

}  // namespace

void ShowTranscription(ComposeContext& context, int row) {
    if (context.waitCursor) context.waitCursor(true);
    // The reader stops at the first zero byte and at 200 bytes, so the text
    // never holds more than the record.
    const std::string text = context.index.ReadTranscription(row);

    std::string page;
    page.reserve(kPageHead.size() + kHeading.size() + kParagraph.size() + kFont.size() +
                 text.size() + kClose.size());
    page += kPageHead;
    page += kHeading;
    page += kParagraph;
    page += kFont;
    page += text;
    page += kClose;
    context.pages.WritePage(page);
}

}  // namespace kelmar::render
