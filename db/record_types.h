// The nineteen record types, their process-wide instances, and the access
// sequences the pages use.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "db/recordset.h"

namespace kelmar::db {

// Column indexes. Paradigm types bind ID, Field1, Field2 .. Field(N-1), so the
// index of FieldK is K.
namespace nom { enum : std::size_t { ID, Field1, Field2, Field3, Field4, Field5, Field6, Field7, Digit }; }
namespace fras { enum : std::size_t { ID, Reestr, Fras, Litera, Article }; }
namespace antcross { enum : std::size_t { ID, Field1, Field5 }; }
namespace antonim { enum : std::size_t { ID, All }; }

inline constexpr int kParadigmTypeCount = 15;

struct ParadigmTable {
    int typeCode;        // 1..15, the value of CNom's Field5
    const char* table;   // "imen", ...
    int columnCount;     // N
};
// Indexed by type code - 1.
const ParadigmTable& paradigmTable(int typeCode);

// The process-wide record-set instances, created before start-up with no
// connection and an empty filter.
struct RecordSets {
    CRecordset CNom, CFras, CAntCross, CAntonim;
    CRecordset CImen, CPrizv, CPrik, CZajm, CZajmpr, CDies, CDiepr, CDiedok, CChis, CChispr,
        CChis1, CChis2, CDie2, CPrizv1, CPrizv2;

    RecordSets();
    // The instance for paradigm type code 1..15; nullptr for any other code.
    CRecordset* paradigm(int typeCode);
};
RecordSets& Records();

// Opens CNom and the fifteen paradigm sets in the fixed order; throws on the
// first failure, leaving the later ones unopened.
void OpenParadigmSets();

// Phraseology access for article number a: calls unit(fras text, article bytes)
// for each unit in delivery order. Returns false when there is no unit.
using UnitFn = std::function<void(const std::string& fras, const std::vector<unsigned char>& article)>;
bool ForEachPhraseologyUnit(std::int32_t article, const UnitFn& unit);

// Synonym (TCrossSin/ASin) and antonym (TCrossAnt/AAnt) access.
enum class Relation { Synonyms, Antonyms };
using ArticleFn = std::function<void(const std::vector<unsigned char>& article)>;
void ForEachRelationArticle(Relation r, std::int32_t article, const ArticleFn& fn);

}  // namespace kelmar::db
