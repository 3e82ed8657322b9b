#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

class Engine;

// The people who sign in to the barn's list, kept in the tool's table P_BarnPeople: a name and
// the Argon2id hash of a PIN of 4 to 8 digits (libsodium's text form, which carries its own salt
// and costs). A PIN is never stored or written anywhere in clear. Every value is bound.
class BarnPeople final
{
public:
    BarnPeople(const QSqlDatabase& db, const Engine& engine);

    // A name as it is stored and compared: blanks around it dropped, the Persian keyboard's Yeh
    // and Keheh as the code page's Arabic Yeh and Kaf, as the farm's names are written. False,
    // with why, for an empty name, one of more than 50 characters or one with a control character.
    static bool readName(const QString& typed, QString* name, QString* why = nullptr);
    // A PIN: 4 (or the least given) to 8 digits, Persian and Arabic-Indic digits read as 0 to 9;
    // false, with why, for anything else.
    static bool readPin(const QString& typed, QString* pin, QString* why = nullptr, int leastDigits = 4);

    // The farm's setting of the least digits a new PIN has ("BarnServer", "PinDigits": 4 to 8; 4
    // when it is not set). A PIN set up before keeps working.
    int leastPinDigits() const;

    // The table's statements (values bound as ?), and the one that makes the table where it is
    // missing, for the engine.
    static QString createStatement(const Engine& engine);
    static QString insertStatement();
    static QString changeStatement();
    static QString removeStatement();
    static QString hashStatement();
    static QString namesStatement();

    // Makes the table where it is missing; false with the engine's reason.
    bool ensureTable(QString* error) const;
    // Sets a person up, or gives a known one the new PIN (both read as above). One transaction.
    bool add(const QString& typedName, const QString& typedPin, QString* error);
    // Removes the person; *found says whether there was one of that name.
    bool remove(const QString& typedName, bool* found, QString* error);
    // Whether the person (a stored name) is set up; false with the engine's reason.
    bool contains(const QString& name, bool* found, QString* error) const;
    // The names, in order; false with the engine's reason.
    bool names(QStringList* names, QString* error) const;

    enum class Check { Match, Mismatch, Failed };
    // Whether the PIN is that person's. An unknown name costs what a wrong PIN costs, so that
    // the time of the answer does not tell which names exist.
    Check verify(const QString& typedName, const QString& typedPin, QString* error = nullptr) const;

    // verify() in two steps, for a caller that checks the PIN on another thread: the stored hash
    // of the name (empty for an unknown or unreadable name; false with the engine's reason), then
    // the check, which takes as long for an empty hash or an unreadable PIN as for a real one.
    bool storedHash(const QString& typedName, QString* hash, QString* error) const;
    static bool checkPin(const QString& hash, const QString& typedPin);

    // The Argon2id text of a PIN, and whether a stored text is that of a PIN.
    static QString hashPin(const QString& pin);
    static bool pinMatches(const QString& hash, const QString& pin);

private:
    // The stored hash of a stored name; empty when there is none.
    bool hashOf(const QString& name, QString* hash, QString* error) const;

    QSqlDatabase m_db;
    QString m_create;
    QString m_infoTable;
};
