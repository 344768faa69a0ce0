#include "render/relation_pages.h"

#include <string_view>

namespace kelmar::render {
namespace {

// The two pages differ only in their tables and in the font element around
// the articles.
struct RelationPage {
    db::Relation relation;
    std::string_view fontOpen;
    std::string_view fontClose;
};

constexpr RelationPage kSynonyms{db::Relation::Synonyms, "<font face=\"Arial\">", "</font>"};
constexpr RelationPage kAntonyms{db::Relation::Antonyms, "", ""};

constexpr std::string_view kSeparator = "<p><hr></p>";
constexpr std::string_view kPageEnd = "</body></html>";

void showRelation(ComposeContext& context, const RelationPage& kind, std::int32_t article) {
    if (context.waitCursor) context.waitCursor(true);
    context.pages.NextPageFile();
    auto out = context.pages.create();
    out.write(kPageHead);
    out.write(kind.fontOpen);
    db::ForEachRelationArticle(
        context.records, kind.relation, article,
        [&](db::StoredArticle text) {
            // A cross-reference whose article record is missing is left out.
            if (!text) return;
            out.write(*text);
            out.write(kSeparator);
        },
        [&] {
            out.write(kind.fontClose);
            out.write(kPageEnd);
            out.close();
            context.pages.show();
        });
}

}  // namespace

void ShowSynonyms(ComposeContext& context, std::int32_t article) {
    showRelation(context, kSynonyms, article);
}

void ShowAntonyms(ComposeContext& context, std::int32_t article) {
    showRelation(context, kAntonyms, article);
}

}  // namespace kelmar::render
