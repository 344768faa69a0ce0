// The template bytes compiled into the program (generated from
// render/templates/*.htm at build time). Only the template store reads them.
#pragma once

#include <cstddef>

namespace kelmar::render::detail {

struct EmbeddedTemplate {
    int id;
    const unsigned char* bytes;
    std::size_t size;
};

extern const EmbeddedTemplate kEmbeddedTemplates[];
extern const std::size_t kEmbeddedTemplateCount;

}  // namespace kelmar::render::detail
