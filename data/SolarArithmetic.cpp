#include "data/SolarArithmetic.h"

#include "data/SolarExpressions.h"

#include <sqlite3.h>

namespace {

using namespace std::string_literals;

// P_SolarDay's reading of a date text, in C++: blanks, tabs and line breaks around it are
// dropped; it has two slashes and only the digits 0 to 9 besides; each part has one to nine
// digits; a year of fewer than four digits is completed from 1300; year 1 to 9999, month 1 to
// 12, day 1 to 31.
struct Parts
{
    int year = 0;
    int month = 0;
    int day = 0;
};

std::optional<Parts> readParts(QByteArrayView text)
{
    const auto around = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!text.isEmpty() && around(text.front()))
        text = text.sliced(1);
    while (!text.isEmpty() && around(text.back()))
        text.chop(1);
    QByteArray digits[3];
    int part = 0;
    for (const char c : text) {
        if (c == '/' && part < 2)
            ++part;
        else if (c >= '0' && c <= '9' && digits[part].size() < 9)
            digits[part].append(c);
        else
            return std::nullopt; // a third slash, another character or a tenth digit
    }
    if (part != 2 || digits[0].isEmpty() || digits[1].isEmpty() || digits[2].isEmpty())
        return std::nullopt;
    if (digits[0].size() < 4)
        digits[0].prepend(QByteArrayView("1300").first(4 - digits[0].size()));
    const Parts parts{digits[0].toInt(), digits[1].toInt(), digits[2].toInt()};
    if (parts.year < 1 || parts.year > 9999 || parts.month < 1 || parts.month > 12 || parts.day < 1 ||
        parts.day > 31)
        return std::nullopt;
    return parts;
}

// The day number of year Y, month M, day D from the script's expressions.
const std::string kDayStatement = "SELECT ("s + sqlexpr::kYearStart + ") + (" + sqlexpr::kMonthStart +
                                  ") + D - 1 FROM (SELECT ?1 AS Y, ?2 AS M, ?3 AS D)";

// P_SolarText in SQLite's words: the year guessed, checked against the next year's first day,
// and the day of that year split into month and day.
const std::string kTextStatement =
    "SELECT CASE WHEN Y BETWEEN 1 AND 9999 THEN printf('%04d/%02d/%02d', Y, ("s + sqlexpr::kMonthOfDay +
    "), (" + sqlexpr::kDayOfMonth + ")) END"
    " FROM (SELECT Y, DayNo - FirstDay + 1 AS DayOfYear"
    " FROM (SELECT DayNo, Y, (" + sqlexpr::kYearStart + ") AS FirstDay"
    " FROM (SELECT DayNo, CASE WHEN DayNo >= NextFirst THEN Y0 + 1 ELSE Y0 END AS Y"
    " FROM (SELECT DayNo, Y0, (" + sqlexpr::kYearStart + ") AS NextFirst"
    " FROM (SELECT DayNo, Y0, Y0 + 1 AS Y"
    " FROM (SELECT DayNo, (" + sqlexpr::kYearOfDay + ") AS Y0"
    " FROM (SELECT ?1 AS DayNo)))))))";

} // namespace

SolarArithmetic::SolarArithmetic()
{
    if (sqlite3_open_v2(":memory:", &m_engine, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
            SQLITE_OK ||
        sqlite3_prepare_v3(m_engine, kDayStatement.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &m_day, nullptr) !=
            SQLITE_OK ||
        sqlite3_prepare_v3(m_engine, kTextStatement.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &m_text,
                           nullptr) != SQLITE_OK)
        fail();
}

SolarArithmetic::~SolarArithmetic()
{
    sqlite3_finalize(m_day);
    sqlite3_finalize(m_text);
    sqlite3_close(m_engine);
}

bool SolarArithmetic::fail()
{
    m_error = m_engine ? QString::fromUtf8(sqlite3_errmsg(m_engine))
                       : QStringLiteral("no memory for the solar arithmetic");
    return false;
}

bool SolarArithmetic::dayNumber(const QByteArray& text, std::optional<qint64>* day)
{
    const auto parts = readParts(text);
    if (!parts) {
        *day = std::nullopt;
        return true;
    }
    sqlite3_reset(m_day);
    if (sqlite3_bind_int(m_day, 1, parts->year) != SQLITE_OK ||
        sqlite3_bind_int(m_day, 2, parts->month) != SQLITE_OK ||
        sqlite3_bind_int(m_day, 3, parts->day) != SQLITE_OK || sqlite3_step(m_day) != SQLITE_ROW)
        return fail();
    *day = sqlite3_column_int64(m_day, 0);
    sqlite3_reset(m_day);
    return true;
}

bool SolarArithmetic::text(qint64 day, QByteArray* text)
{
    sqlite3_reset(m_text);
    if (sqlite3_bind_int64(m_text, 1, day) != SQLITE_OK || sqlite3_step(m_text) != SQLITE_ROW)
        return fail();
    const auto* value = reinterpret_cast<const char*>(sqlite3_column_text(m_text, 0));
    *text = value ? QByteArray(value, sqlite3_column_bytes(m_text, 0)) : QByteArray();
    sqlite3_reset(m_text);
    return true;
}
