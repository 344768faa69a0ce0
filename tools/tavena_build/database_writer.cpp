/*
 * Creates the dictionary's SQLite tables and fills them from a Dictionary that has already been
 * linked, because article numbers, digits and link ids are copied as they stand. WriteDatabase
 * runs the four writers inside one transaction; each creates its tables and then steps one insert
 * per record. Values are given by position, so the order of the calls on an Insert must match the
 * column list in the CREATE TABLE text, with ID first.
 */
#include "tools/tavena_build/database_writer.h"

#include <string_view>

#include "tools/tavena_build/sqlite_writer.h"

namespace kelmar::builder {
namespace {

// The name is quoted here, but columns goes into the SQL as it is, so callers must quote the names
// in it.
void createTable(Database& db, const std::string& name, std::string_view columns) {
    db.exec("CREATE TABLE " + QuoteName(name) + " (\"ID\" INTEGER PRIMARY KEY, " +
            std::string(columns) + ")");
}

// Every table here has the columns its filters use.
void createKeyIndexes(Database& db, const std::string& table) {
    CreateKeyIndexes(db, table, [](const char*) { return true; });
}

void writeNom(Database& db, const Dictionary& dict) {
    createTable(db, "nom",
                "\"Field1\" INTEGER, \"Field2\" TEXT, \"Field3\" INTEGER, \"Field4\" TEXT, "
                "\"Field5\" INTEGER, \"Field6\" TEXT, \"Field7\" TEXT, \"Digit\" TEXT");
    // Nine values: ID and the eight columns above.
    Insert insert(db, "nom", 9);
    std::int64_t id = 0;
    for (const Row& r : dict.rows) {
        insert.integer(++id).integer(r.article).text(r.headword).integer(r.homonym);
        insert.text(r.comment).integer(r.type).text(r.gram).text(r.note).text(r.digit);
        insert.step();
    }
    createKeyIndexes(db, "nom");
}

void writeParadigms(Database& db, const Dictionary& dict) {
    // A table is made for each type code, even when no row has that type.
    for (int type = 1; type <= 15; ++type) {
        const std::string table = ParadigmTableName(type);
        const int n = ParadigmColumnCount(type);
        std::string columns = "\"Field1\" INTEGER";
        // The count n includes ID and Field1, so n = 5 adds Field2 to Field4.
        for (int c = 2; c < n; ++c) columns += ", \"Field" + std::to_string(c) + "\" TEXT";
        createTable(db, table, columns);
        Insert insert(db, table, n);
        std::int64_t id = 0;
        for (const Row& r : dict.rows) {
            // Skipped rows do not advance id, so IDs run without gaps within a table and differ
            // from those in nom; Field1 holds the article number that ties the two together.
            if (r.type != type) continue;
            insert.integer(++id).integer(r.article);
            for (const std::string& column : r.columns) insert.text(column);
            insert.step();
        }
        createKeyIndexes(db, table);
    }
}

void writeCrossReferences(Database& db, const Dictionary& dict) {
    createTable(db, "TCrossfras",
                "\"Reestr\" INTEGER, \"Fras\" TEXT, \"Litera\" INTEGER, \"Article\" INTEGER");
    createTable(db, "TCrossSin", "\"Field1\" INTEGER, \"Field5\" INTEGER");
    createTable(db, "TCrossAnt", "\"Field1\" INTEGER, \"Field5\" INTEGER");
    Insert fras(db, "TCrossfras", 5), sin(db, "TCrossSin", 3), ant(db, "TCrossAnt", 3);
    std::int64_t fid = 0, sid = 0, aid = 0;
    for (const Row& r : dict.rows) {
        // One row per link, with a separate ID counter for each of the three tables.
        for (const UnitLink& u : r.units) {
            fras.integer(++fid).integer(r.article).text(u.text).integer(u.table).integer(u.id);
            fras.step();
        }
        for (const NameLink& l : r.synonyms) {
            sin.integer(++sid).integer(r.article).integer(l.id);
            sin.step();
        }
        for (const NameLink& l : r.antonyms) {
            ant.integer(++aid).integer(r.article).integer(l.id);
            ant.step();
        }
    }
    for (const char* table : {"TCrossfras", "TCrossSin", "TCrossAnt"}) createKeyIndexes(db, table);
}

void writeArticles(Database& db, const Dictionary& dict) {
    const auto write = [&db](const std::string& table, const std::vector<Article>& articles,
                             int onlyTable) {
        createTable(db, table, "\"All\" BLOB");
        Insert insert(db, table, 2);
        for (const Article& a : articles) {
            // Zero takes every article. Otherwise the whole list is filtered once per table: an
            // article with table 7 is passed over until n is 7 and lands in FArticle7.
            if (onlyTable && a.table != onlyTable) continue;
            // The id is the primary key, so it must be unique among the articles that go into one
            // table.
            insert.integer(a.id).blob(a.html);
            insert.step();
        }
    };
    const auto& kinds = dict.articles;
    write("ASin", kinds[static_cast<std::size_t>(ArticleKind::Synonyms)], 0);
    write("AAnt", kinds[static_cast<std::size_t>(ArticleKind::Antonyms)], 0);
    for (int n = 1; n <= kArticleTables; ++n)
        write("FArticle" + std::to_string(n),
              kinds[static_cast<std::size_t>(ArticleKind::Phraseology)], n);
}

}  // namespace

void WriteDatabase(const Dictionary& dict, const std::string& path) {
    Database db(path);
    // A fresh file built in one go: no journal needed, the caller discards it on failure.
    db.exec("PRAGMA journal_mode = OFF");
    // SQLite then does not wait for data to reach the disk, so a power cut can leave a damaged
    // file.
    db.exec("PRAGMA synchronous = OFF");
    db.exec("BEGIN");
    writeNom(db, dict);
    writeParadigms(db, dict);
    writeCrossReferences(db, dict);
    writeArticles(db, dict);
    db.exec("COMMIT");
}

}  // namespace kelmar::builder
