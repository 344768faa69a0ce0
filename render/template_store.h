// The paradigm page templates, carried inside the program as data and loaded
// once into a process-wide store.
#pragma once

#include <array>
#include <string>

namespace kelmar::render {

// The thirteen resource ids, ascending.
inline constexpr std::array<int, 13> kTemplateIds = {159, 160, 161, 164, 165, 166, 167,
                                                     168, 169, 170, 171, 172, 173};

// Fills the store with a copy of every template (its bytes and a NUL).
// Returns 1. Calling it again reloads the same bytes.
int LoadTemplates();

// The template with that id, UTF-8 HTML; an empty string for an id that is
// not a template or while the store is not loaded. The reference stays valid
// until ReleaseTemplates().
const std::string& Template(int resourceId);

// Frees the store (at exit).
void ReleaseTemplates();

}  // namespace kelmar::render
