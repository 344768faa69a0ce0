// The program's own error types. Core code throws them where a file or
// database operation fails; the GUI catches them where events are dispatched.
#pragma once

#include <stdexcept>
#include <string>

namespace kelmar {

// A seek, read, write or open of a file failed.
class FileError : public std::runtime_error {
public:
    FileError(const std::string& path, const std::string& what)
        : std::runtime_error(what + (path.empty() ? std::string() : ": " + path)), m_path(path) {}
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

// A connection or query failed; the text is the driver's own message.
class DatabaseError : public std::runtime_error {
public:
    explicit DatabaseError(const std::string& driverMessage) : std::runtime_error(driverMessage) {}
};

}  // namespace kelmar
