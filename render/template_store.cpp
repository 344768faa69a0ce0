#include "render/template_store.h"

#include <map>

#include "render/template_data.h"

namespace kelmar::render {
namespace {

// The process-wide store: one heap copy per template, read-only once loaded.
std::map<int, std::string>& store() {
    static std::map<int, std::string> templates;
    return templates;
}

}  // namespace

int LoadTemplates() {
    // Assigning in place keeps references handed out earlier valid.
    std::map<int, std::string>& s = store();
    for (std::size_t i = 0; i < detail::kEmbeddedTemplateCount; ++i) {
        const detail::EmbeddedTemplate& t = detail::kEmbeddedTemplates[i];
        // std::string keeps the bytes followed by a NUL.
        s[t.id].assign(reinterpret_cast<const char*>(t.bytes), t.size);
    }
    return 1;
}

const std::string& Template(int resourceId) {
    static const std::string none;
    const auto it = store().find(resourceId);
    return it == store().end() ? none : it->second;
}

void ReleaseTemplates() { std::map<int, std::string>().swap(store()); }

}  // namespace kelmar::render
