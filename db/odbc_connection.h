// One ODBC connection that several record sets read through, each with its
// own statement (the driver keeps their results apart).
#pragma once

#include <string>

namespace kelmar::db {

class OdbcConnection {
public:
    // Nothing is connected until handle() is first called.
    explicit OdbcConnection(std::string connect) : m_connect(std::move(connect)) {}
    ~OdbcConnection();
    OdbcConnection(const OdbcConnection&) = delete;
    OdbcConnection& operator=(const OdbcConnection&) = delete;

    // The connection handle (an SQLHDBC), connecting first when it is not
    // yet; throws DatabaseError with the driver's message, and tries again
    // at the next call.
    void* handle();
    bool connected() const { return m_connected; }

private:
    std::string m_connect;
    void* m_env = nullptr;
    void* m_dbc = nullptr;
    bool m_connected = false;
};

}  // namespace kelmar::db
