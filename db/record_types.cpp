/*
 * Holds the fixed descriptions of the record types, builds the filter strings used with them, and
 * walks stored articles through cross-reference tables. The descriptions are assembled at compile
 * time from column lists; RecordSets looks each one up by name to build its record set, and
 * Records() hands out one shared instance. The two ForEach functions read a cross table row by row
 * and open CAntonim for each row. Because they share that set, neither may be started from a
 * callback of the other on the same RecordSets.
 */
#include "db/record_types.h"

#include <algorithm>
#include <array>
#include <stdexcept>

#include "core/strings.h"

namespace kelmar::db {

namespace {

using K = FieldKind;

// An entry's position is the column index that the nom enum in the header gives and that Long and
// Text take, so the two lists must change together. The same holds for the three lists below and
// their enums.
constexpr ColumnDesc kNomColumns[] = {
    {"ID", K::Long},     {"Field1", K::Long}, {"Field2", K::Text},
    {"Field3", K::Long}, {"Field4", K::Text}, {"Field5", K::Int},
    {"Field6", K::Text}, {"Field7", K::Text}, {"Digit", K::Text},
};
constexpr ColumnDesc kFrasColumns[] = {
    {"ID", K::Long},     {"Reestr", K::Long},  {"Fras", K::Text},
    {"Litera", K::Long}, {"Article", K::Long},
};
// Only bound columns count towards the index: Field5 sits at 2 here, while in the paradigm types
// FieldK sits at K.
constexpr ColumnDesc kAntCrossColumns[] = {
    {"ID", K::Long}, {"Field1", K::Long}, {"Field5", K::Long}};
constexpr ColumnDesc kAntonimColumns[] = {{"ID", K::Long}, {"All", K::LongBinary}};

// Every paradigm type binds a prefix of these: ID, Field1, then texts.
constexpr ColumnDesc kParadigmColumns[] = {
    {"ID", K::Long},      {"Field1", K::Long},  {"Field2", K::Text},  {"Field3", K::Text},
    {"Field4", K::Text},  {"Field5", K::Text},  {"Field6", K::Text},  {"Field7", K::Text},
    {"Field8", K::Text},  {"Field9", K::Text},  {"Field10", K::Text}, {"Field11", K::Text},
    {"Field12", K::Text}, {"Field13", K::Text}, {"Field14", K::Text}, {"Field15", K::Text},
    {"Field16", K::Text}, {"Field17", K::Text}, {"Field18", K::Text}, {"Field19", K::Text},
    {"Field20", K::Text}, {"Field21", K::Text}, {"Field22", K::Text}, {"Field23", K::Text},
    {"Field24", K::Text}, {"Field25", K::Text}, {"Field26", K::Text}, {"Field27", K::Text},
    {"Field28", K::Text}, {"Field29", K::Text},
};

// Entries must stand in type-code order, because lookups index with typeCode - 1 and do not
// compare the typeCode member. A column count may be at most 30, the length of kParadigmColumns.
// With 10, zajm binds ID and Field1 to Field9.
constexpr ParadigmTable kParadigmTables[kParadigmTypeCount] = {
    {1, "imen", 19, "CImen"},      {2, "prizv", 26, "CPrizv"},    {3, "prik", 28, "CPrik"},
    {4, "zajm", 10, "CZajm"},      {5, "zajmpr", 28, "CZajmpr"},  {6, "dienedok", 30, "CDies"},
    {7, "diepr", 28, "CDiepr"},    {8, "diedok", 22, "CDiedok"},  {9, "chis", 10, "CChis"},
    {10, "chispr", 28, "CChispr"}, {11, "chis1", 28, "CChis1"},   {12, "chis2", 16, "CChis2"},
    {13, "die2", 30, "CDie2"},     {14, "prizv1", 18, "CPrizv1"}, {15, "prizv2", 20, "CPrizv2"},
};

constexpr std::span<const ColumnDesc> paradigmColumns(int typeCode) {
    return std::span<const ColumnDesc>(kParadigmColumns)
        .first(static_cast<std::size_t>(kParadigmTables[typeCode - 1].columnCount));
}

// The one table of record types.
constexpr std::array<RecordTypeDesc, 4 + kParadigmTypeCount> kRecordTypes = [] {
    std::array<RecordTypeDesc, 4 + kParadigmTypeCount> types{{
        {"CNom", kNomColumns},
        {"CFras", kFrasColumns},
        {"CAntCross", kAntCrossColumns},
        {"CAntonim", kAntonimColumns},
    }};
    // The four fixed types take indexes 0 to 3, so code 1 (CImen) lands at 4 and code 15 (CPrizv2)
    // at 18, the last of the 19 slots.
    for (int code = 1; code <= kParadigmTypeCount; ++code)
        types[3 + code] = {kParadigmTables[code - 1].recordType, paradigmColumns(code)};
    return types;
}();

// Instance of each paradigm type code, and the order OpenParadigmSets keeps.
constexpr CRecordset RecordSets::*kParadigmMembers[kParadigmTypeCount] = {
    &RecordSets::CImen,   &RecordSets::CPrizv,  &RecordSets::CPrik,   &RecordSets::CZajm,
    &RecordSets::CZajmpr, &RecordSets::CDies,   &RecordSets::CDiepr,  &RecordSets::CDiedok,
    &RecordSets::CChis,   &RecordSets::CChispr, &RecordSets::CChis1,  &RecordSets::CChis2,
    &RecordSets::CDie2,   &RecordSets::CPrizv1, &RecordSets::CPrizv2,
};
// Each code from 1 to 15 must appear exactly once: a code left out would leave its set unopened,
// and OpenParadigmSets uses the result of paradigm() without a null test. Opening starts with 9
// (CChis) and ends with 5 (CZajmpr).
constexpr int kOpenOrder[kParadigmTypeCount] = {9, 10, 11, 12, 13, 8, 7, 6, 1, 3, 2, 14, 15, 4, 5};

// Closes the page's record sets when a page is abandoned by an exception.
class CloseOnError {
public:
    explicit CloseOnError(std::initializer_list<CRecordset*> sets) : m_sets(sets) {}
    ~CloseOnError() {
        // Comparing with the count saved at construction, instead of with zero, lets a guard
        // created while another exception is already unwinding still tell a normal exit from a
        // throw. On a normal exit it closes nothing; the functions do that themselves.
        if (std::uncaught_exceptions() > m_exceptions)
            for (CRecordset* rs : m_sets) rs->Close();
    }

private:
    std::vector<CRecordset*> m_sets;
    int m_exceptions = std::uncaught_exceptions();
};

}  // namespace

const ParadigmTable& paradigmTable(int typeCode) {
    if (typeCode < 1 || typeCode > kParadigmTypeCount)
        throw std::out_of_range("paradigm type code " + std::to_string(typeCode));
    return kParadigmTables[typeCode - 1];
}

std::span<const RecordTypeDesc> recordTypes() { return kRecordTypes; }

// The reference points into kRecordTypes, which lives as long as the program. CRecordset relies on
// that, since it keeps the reference and not a copy.
const RecordTypeDesc& recordType(std::string_view name) {
    for (const RecordTypeDesc& type : kRecordTypes)
        if (name == type.name) return type;
    throw std::out_of_range("record type " + std::string(name));
}

std::string articleFilter(std::int32_t article) { return "Field1 = " + std::to_string(article); }
std::string reestrFilter(std::int32_t article) { return "Reestr = " + std::to_string(article); }
std::string idFilter(std::int32_t id) { return "ID = " + std::to_string(id); }
std::string phraseologyTable(std::int32_t litera) { return "FArticle" + std::to_string(litera); }

std::optional<std::string> referenceFilter(std::string_view digits) {
    // The number comes from page text: only plain digits reach the query.
    if (digits.empty() || !AllDigits(digits)) return std::nullopt;
    return "Field1=" + std::string(digits);
}

// The quotes make this a text comparison, character by character: for 0501, a Digit of 06 matches
// and 05 does not.
std::optional<std::string> searchFilter(std::string_view letterCode) {
    if (!AllDigits(letterCode)) return std::nullopt;
    // No ORDER BY: the first record "nom" delivers is the first headword in
    // list order because the builder numbers ID in letter-code order (letter
    // codes never decrease as ID grows) and the index on Digit delivers the
    // matches in that order.
    return "Digit >= '" + std::string(letterCode) + "'";
}

// A misspelt name here still compiles, but recordType then throws when a RecordSets is
// constructed.
RecordSets::RecordSets()
    : CNom(recordType("CNom")),
      CFras(recordType("CFras")),
      CAntCross(recordType("CAntCross")),
      CAntonim(recordType("CAntonim")),
      CImen(recordType("CImen")),
      CPrizv(recordType("CPrizv")),
      CPrik(recordType("CPrik")),
      CZajm(recordType("CZajm")),
      CZajmpr(recordType("CZajmpr")),
      CDies(recordType("CDies")),
      CDiepr(recordType("CDiepr")),
      CDiedok(recordType("CDiedok")),
      CChis(recordType("CChis")),
      CChispr(recordType("CChispr")),
      CChis1(recordType("CChis1")),
      CChis2(recordType("CChis2")),
      CDie2(recordType("CDie2")),
      CPrizv1(recordType("CPrizv1")),
      CPrizv2(recordType("CPrizv2")) {}

void RecordSets::UseDatabase(const DatabaseRoad& road) {
    for (CRecordset* rs : {&CNom, &CFras, &CAntCross, &CAntonim}) rs->UseDatabase(road);
    for (CRecordset RecordSets::*member : kParadigmMembers) (this->*member).UseDatabase(road);
}

// Unlike paradigmTable, this does not throw for an unknown code, so a caller whose code comes from
// data must test for nullptr.
CRecordset* RecordSets::paradigm(int typeCode) {
    if (typeCode < 1 || typeCode > kParadigmTypeCount) return nullptr;
    return &(this->*kParadigmMembers[typeCode - 1]);
}

RecordSets& Records() {
    static RecordSets records;
    return records;
}

void OpenParadigmSets(RecordSets& records) {
    records.CNom.Open("nom");
    // If one Open throws, the sets opened before it stay open. Each set runs with whatever filter
    // it holds at that moment.
    for (int code : kOpenOrder) records.paradigm(code)->Open(paradigmTable(code).table);
}

namespace {
// CAntonim's article, or nothing when the record is not there.
StoredArticle storedArticle(const CRecordset& antonimSet) {
    if (antonimSet.IsEOF()) return std::nullopt;
    // The span views CAntonim's own buffer, which the next Open on that set replaces, so a
    // callback must copy what it wants to keep. A record whose All is NULL gives an empty span,
    // not nullopt.
    return std::span<const unsigned char>(antonimSet.Binary(antonim::All));
}
}  // namespace

bool ForEachPhraseologyUnit(RecordSets& r, std::int32_t article, const UnitFn& unit,
                            const FinishedFn& finished) {
    CloseOnError guard{&r.CAntonim, &r.CFras};
    // Open runs the query at once, so the filter has to be set before it.
    r.CFras.SetFilter(reestrFilter(article));
    r.CFras.Open("TCrossfras");
    if (r.CFras.IsEOF()) {
        r.CFras.Close();
        return false;
    }
    while (!r.CFras.IsEOF()) {
        // Each unit names its own table and record: Litera 5 with Article 7 opens FArticle5 on "ID
        // = 7".
        r.CAntonim.SetFilter(idFilter(r.CFras.Long(fras::Article)));
        r.CAntonim.Open(phraseologyTable(r.CFras.Long(fras::Litera)));
        unit(r.CFras.Text(fras::Fras), storedArticle(r.CAntonim));
        r.CAntonim.Close();
        r.CFras.MoveNext();
    }
    // CFras is still open, at its end, while finished runs; if finished throws, the guard closes
    // both sets.
    if (finished) finished();
    r.CFras.Close();
    return true;
}

void ForEachRelationArticle(RecordSets& r, Relation relation, std::int32_t article,
                            const ArticleFn& fn, const FinishedFn& finished) {
    const bool synonyms = relation == Relation::Synonyms;
    const char* crossTable = synonyms ? "TCrossSin" : "TCrossAnt";
    const char* articleTable = synonyms ? "ASin" : "AAnt";
    CloseOnError guard{&r.CAntonim, &r.CAntCross};
    r.CAntCross.SetFilter(articleFilter(article));
    r.CAntCross.Open(crossTable);
    while (!r.CAntCross.IsEOF()) {
        r.CAntonim.SetFilter(idFilter(r.CAntCross.Long(antcross::Field5)));
        r.CAntonim.Open(articleTable);
        fn(storedArticle(r.CAntonim));
        r.CAntonim.Close();
        r.CAntCross.MoveNext();
    }
    // Runs even when the cross table had no record for the article, unlike ForEachPhraseologyUnit,
    // which returns before this step in that case.
    if (finished) finished();
    r.CAntCross.Close();
}

}  // namespace kelmar::db
