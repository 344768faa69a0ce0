// The nineteen record types, their process-wide instances, and the access
// sequences the pages use.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "db/recordset.h"

namespace kelmar::db {

// Column indexes. Paradigm types bind ID, Field1, Field2 .. Field(N-1), so the
// index of FieldK is K.
namespace nom {
enum : std::size_t { ID, Field1, Field2, Field3, Field4, Field5, Field6, Field7, Digit };
}
namespace fras {
enum : std::size_t { ID, Reestr, Fras, Litera, Article };
}
namespace antcross {
enum : std::size_t { ID, Field1, Field5 };
}
namespace antonim {
enum : std::size_t { ID, All };
}

inline constexpr int kParadigmTypeCount = 15;

struct ParadigmTable {
    int typeCode;            // 1..15, the value of CNom's Field5
    const char* table;       // "imen", ...
    int columnCount;         // N: ID, Field1, Field2 .. Field(N-1)
    const char* recordType;  // "CImen", ...
};
// The table of paradigm type code 1..15; throws std::out_of_range otherwise.
const ParadigmTable& paradigmTable(int typeCode);

// The nineteen record types: CNom, CFras, CAntCross, CAntonim, then the
// paradigm types in type-code order.
std::span<const RecordTypeDesc> recordTypes();
// The record type of that name; throws std::out_of_range for another name.
const RecordTypeDesc& recordType(std::string_view name);

// Filters, written in one place. Numbers are decimal, '-' for negatives.
std::string articleFilter(
    std::int32_t article);                       // "Field1 = 1234" (CNom, paradigm sets, CAntCross)
std::string reestrFilter(std::int32_t article);  // "Reestr = 1234" (CFras)
std::string idFilter(std::int32_t id);           // "ID = 7" (CAntonim)
// "Field1=1234" for a reference taken from page text; nullopt unless digits
// is a non-empty run of decimal digits.
std::optional<std::string> referenceFilter(std::string_view digits);
// "Digit >= '0501'" for the search; nullopt unless letterCode is decimal digits only.
std::optional<std::string> searchFilter(std::string_view letterCode);
// "FArticle" followed by the letter number n.
std::string phraseologyTable(std::int32_t litera);

// The record-set instances. The program has one set for the whole process,
// Records(), created before start-up with no connection and an empty filter;
// start-up hands it to whatever reads the database, which works only on the
// set it was given.
struct RecordSets {
    CRecordset CNom, CFras, CAntCross, CAntonim;
    CRecordset CImen, CPrizv, CPrik, CZajm, CZajmpr, CDies, CDiepr, CDiedok, CChis, CChispr, CChis1,
        CChis2, CDie2, CPrizv1, CPrizv2;

    RecordSets();
    // Every instance reads from road at its next connection (see
    // CRecordset::UseDatabase); an SQLite file is then one connection for all.
    void UseDatabase(const DatabaseRoad& road);
    // The instance for paradigm type code 1..15; nullptr for any other code.
    CRecordset* paradigm(int typeCode);
};
RecordSets& Records();

// Opens records.CNom and the fifteen paradigm sets in the fixed order; throws
// on the first failure, leaving the later ones unopened.
void OpenParadigmSets(RecordSets& records);

// A stored article handed to a callback: the bytes of its All value, valid
// for the call only, or nullopt when the cross-reference names an article
// record that is not there (the page leaves it out).
using StoredArticle = std::optional<std::span<const unsigned char>>;
using FinishedFn = std::function<void()>;

// Phraseology access for article number a, on records.CFras and
// records.CAntonim: opens CFras on "TCrossfras" with "Reestr = a"; for each
// unit in delivery order opens CAntonim on "FArticle"<Litera> with
// "ID = <Article>", calls unit(Fras, its article) and closes CAntonim. With no
// unit it closes CFras and returns false (finished is not called). Otherwise
// it calls finished() at the end (the page is completed and shown there),
// then closes CFras and returns true. Database errors propagate
// (DatabaseError) after CFras and CAntonim are closed again; so do the
// callbacks' exceptions.
using UnitFn = std::function<void(const std::string& fras, StoredArticle article)>;
bool ForEachPhraseologyUnit(RecordSets& records, std::int32_t article, const UnitFn& unit,
                            const FinishedFn& finished = {});

// Synonym (TCrossSin/ASin) and antonym (TCrossAnt/AAnt) access for article
// number a, on records.CAntCross and records.CAntonim: opens CAntCross on the
// cross table with "Field1 = a"; for each record opens CAntonim on the article
// table with "ID = <Field5>", calls fn(its article) and closes CAntonim; then
// calls finished() and closes CAntCross. Errors as for ForEachPhraseologyUnit.
enum class Relation { Synonyms, Antonyms };
using ArticleFn = std::function<void(StoredArticle article)>;
void ForEachRelationArticle(RecordSets& records, Relation r, std::int32_t article,
                            const ArticleFn& fn, const FinishedFn& finished = {});

}  // namespace kelmar::db
