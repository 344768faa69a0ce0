// The grammatical label of a paradigm page: part of speech plus gender,
// number or degree, from the paradigm type code and the grammar code.
#pragma once

#include <string>
#include <string_view>

#include "db/recordset.h"

namespace kelmar::render {

// The label in Windows-1251 for paradigm type 1..15 and a Windows-1251
// grammar code (matched as a whole text, byte for byte). The base label and
// the addition are joined without a separator of their own. Empty for a type
// outside 1..15.
std::string GramLabelText(int typeCode, std::string_view grammarCode);

// Replaces the first "[gram]" of page by the UTF-8 label of the headword
// record nom (CNom positioned on the headword: Field5 type, Field6 code).
void MakeGramLabel(const db::CRecordset& nom, std::string& page);

}  // namespace kelmar::render
