#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

struct sqlite3;
struct sqlite3_stmt;

// The solar calendar's day arithmetic as the farm database does it. The server's setup script
// writes it once, in SQL that both engines read alike (the marked expressions of its functions
// P_SolarYearStart, P_SolarDay and P_SolarText); the build takes those expressions from the
// script, and this class evaluates them on a private in-memory SQLite engine, reading date
// texts by the rule of P_SolarDay and writing them as P_SolarText does. The tool's SQLite
// connections do their date work through it, so what the tests check on SQLite is the
// arithmetic the server runs.
class SolarArithmetic final
{
public:
    SolarArithmetic();
    ~SolarArithmetic();
    SolarArithmetic(const SolarArithmetic&) = delete;
    SolarArithmetic& operator=(const SolarArithmetic&) = delete;

    // False, with the engine's reason in error(), when the expressions could not be prepared.
    bool isValid() const { return m_day && m_text; }
    QString error() const { return m_error; }

    // The day number of a date text (UTF-8) as P_SolarDay reads it; no value for a text that is
    // no date. False when the engine failed.
    bool dayNumber(const QByteArray& text, std::optional<qint64>* day);
    // The text "yyyy/mm/dd" of a day number as P_SolarText writes it; empty outside the years 1
    // to 9999. False when the engine failed.
    bool text(qint64 day, QByteArray* text);

private:
    bool fail();

    sqlite3* m_engine = nullptr;
    sqlite3_stmt* m_day = nullptr;
    sqlite3_stmt* m_text = nullptr;
    QString m_error;
};
