# Writes OUT, a C++ source holding the bytes of DIR/<id>.htm for every id in
# IDS. Run as: cmake -DDIR=... -DOUT=... -DIDS=159;160;... -P embed_templates.cmake
set(arrays "")
set(entries "")
foreach(id IN LISTS IDS)
  file(READ "${DIR}/${id}.htm" hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(REGEX REPLACE "((0x[0-9a-f][0-9a-f],){16})" "\\1\n" bytes "${bytes}")
  string(APPEND arrays "const unsigned char k${id}[] = {\n${bytes}};\n")
  string(APPEND entries "    {${id}, k${id}, sizeof k${id}},\n")
endforeach()
list(LENGTH IDS count)
file(WRITE "${OUT}.new" "// Generated from render/templates by embed_templates.cmake; do not edit.
#include \"render/template_data.h\"

namespace kelmar::render::detail {
namespace {
${arrays}}  // namespace

const EmbeddedTemplate kEmbeddedTemplates[] = {
${entries}};
const std::size_t kEmbeddedTemplateCount = ${count};

}  // namespace kelmar::render::detail
")
file(COPY_FILE "${OUT}.new" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.new")
