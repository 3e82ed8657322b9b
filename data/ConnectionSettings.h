#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// The four values the farm database is reached with.
struct ConnectionValues
{
    QString userName;
    QString password;
    QString server;
    QString database;
    QString customer; // the register's display name of the customer picked; empty without a register
    bool isComplete() const { return !server.isEmpty() && !database.isEmpty(); }
    // The settings of an SQLite farm file in the program folder.
    static ConnectionValues sqliteFile(const QString& database)
    {
        return {QStringLiteral("sa"), QString(), QStringLiteral("sqlite"), database, QString()};
    }
};

namespace connsettings {

// The settings file's scrambling: byte k (1-based) of a line XOR (2k mod 256). The same
// operation scrambles and descrambles; a line keeps its length and every 128th byte is unchanged.
QByteArray scrambleLine(const QByteArray& line);

// The values of "WTimes.DLL" as stored: line 1 password, 2 server, 3 database, 4 user name, each
// line scrambled, lines ended by CR LF, LF or a lone CR. *lineCount gets the number of lines;
// false when it is less than four.
bool parseScrambled(const QByteArray& bytes, ConnectionValues* values, qsizetype* lineCount);
// The bytes of "WTimes.DLL" for the four values. False, and why, for a value the file cannot
// hold: one with a character outside code page 1256, or one whose scrambled bytes hold a line
// end (which the reader would take for the end of the line).
bool scrambledBytes(const ConnectionValues& values, QByteArray* bytes, QString* error);

// Reads "WTimes.DLL". False with a reason when the file cannot be read or holds fewer than four
// lines.
bool readScrambledFile(const QString& path, ConnectionValues* values, QString* error);
// Writes the four values scrambled in the file's order (for the stager and tests); values the
// file cannot hold are refused as scrambledBytes refuses them, and nothing is written.
bool writeScrambledFile(const QString& path, const ConnectionValues& values, QString* error = nullptr);

// The register server's login as "MultiConnect.Dat" holds it, plain lines: 1 server,
// 2 database, 3 user name, 4 password; later lines are not read. None with fewer than four.
std::optional<ConnectionValues> registerLogin(const QStringList& lines);
// The lines of "MultiConnect.Dat"; false, with why, when it cannot be read or is not code page
// 1256 text (a file saved in another encoding would give another login without a word).
bool readRegisterFile(const QString& path, QStringList* lines, QString* error);

} // namespace connsettings
