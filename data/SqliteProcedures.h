#pragma once

#include <QSqlDatabase>
#include <QString>

struct sqlite3;

// SQLite has no stored procedures and no solar calendar. The tool registers the server's day
// arithmetic (SolarArithmetic) as SQL functions on each SQLite connection it opens, and runs the
// work of the server's E_P_ComputeDis itself, on the same connection, with the same result.
namespace sqliteproc {

// Registers on the connection (which must use the QSQLITE driver):
//   solar_add_days(date text, days integer) -> the solar date text, or NULL when the date is not
//       a solar date, the days are not a whole number or the result lies outside the years 1 to
//       9999;
//   solar_days_between(from text, to text) -> whole days from the first date to the second, or
//       NULL when either is not a solar date;
//   solar_today() -> today's solar date text from the program's clock.
// Dates are read as the server's P_SolarDay reads them: a day beyond its month's length counts on
// into the next month.
bool registerSolarFunctions(QSqlDatabase db, QString* error = nullptr);
// The same on a connection of the engine's own interface (the benchmarks' raw engine).
bool registerSolarFunctions(sqlite3* handle, QString* error = nullptr);

// The twin of E_P_ComputeDis with today's solar date: for every enrolment of P_Work,
//   NextLvlDate = StartCurActDate moved on by the PDays of the level after PCurLevel less the
//                 PDays of PCurLevel, as a solar date text; the empty text when the protocol has
//                 no level PCurLevel + 1 (or no level PCurLevel) or StartCurActDate is no date;
//   DisIn       = days from PInDate to today while the enrolment is open (POutDate NULL or
//                 blank), to POutDate once it is closed; NULL when a date is unusable.
// Only rows whose values change are written. The values depend on the enrolment's own columns,
// on the protocol design and, for open enrolments, on today; so a run computes every enrolment
// only when it has no record of an earlier one (P_ComputeState, which a change of the design
// empties), the open ones when the day has moved on since, and otherwise only the enrolments
// that the triggers on P_Work queued in P_ComputeDirty. A farm set up without these tables has
// every enrolment computed every time. Needs registerSolarFunctions.
bool computeDis(QSqlDatabase db, const QString& today, QString* error = nullptr);

} // namespace sqliteproc
