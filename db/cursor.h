// The two back ends behind CRecordset; used inside db/ only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "db/recordset.h"

namespace kelmar::db {

// The fields of the current record in binding order, holding their initial
// values when a fetch begins.
struct RecordValues {
    std::vector<std::int32_t>& longs;
    std::vector<std::string>& texts;
    std::vector<std::vector<unsigned char>>& binaries;
};

class CRecordset::Cursor {
public:
    virtual ~Cursor() = default;
    // Runs a SELECT of the type's columns, ending the result before it.
    virtual void execute(const std::string& sql) = 0;
    // The next record into values; false after the last.
    virtual bool fetch(RecordValues values) = 0;
    // Ends the result; the connection stays.
    virtual void close() = 0;
};

// Both connect at once and throw DatabaseError with the driver's message.
std::unique_ptr<CRecordset::Cursor> odbcCursor(const RecordTypeDesc& type,
                                               const std::string& connect);
std::unique_ptr<CRecordset::Cursor> sqliteCursor(const RecordTypeDesc& type,
                                                 std::shared_ptr<SqliteDatabase> database);

// A text field from the driver's UTF-16 units: up to a U+0000, cut to the
// field's 255 characters, in Windows-1251. Both back ends cut the same way.
std::string fieldText(std::u16string_view units);

// The count behind CRecordset::liveConnections().
int& liveConnectionCount();

}  // namespace kelmar::db
