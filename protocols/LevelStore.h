#pragma once

#include "data/Enrolments.h"

#include <QSqlDatabase>
#include <QSqlRecord>
#include <QString>
#include <QVariant>

class Engine;

// A level as the user typed it in the level dialog: four texts.
struct TypedLevel
{
    QString proName;
    QString level;
    QString days;
    QString action;
};

// Every write to the protocol levels (the table P_ProtocolDesign) goes through here: adding a
// level, changing one, deleting one. It holds the rules of a level's values, checks them before
// anything is written, and answers what happened. A change or a deletion names the row as the
// grid read it (its key and its four values) and reaches it only while the table still holds it
// so: a row deleted or changed elsewhere in the meantime is reported, never overwritten. Given the
// farm's enrolments, every change of a protocol's levels brings that protocol's open enrolments
// to the design as it now stands (Enrolments::followDesign) in the same transaction.
//
// The levels of a protocol are consecutive and a gap ends the protocol there, so a level never
// leaves its place in the sequence (deleted, renumbered or moved to another protocol) while open
// enrolments stand on it, nor, being the last, while open enrolments stand on the level before
// it (their next level). When it leaves, the levels after it move down by one and the open
// enrolments on them move with them, in the same transaction.
class LevelStore final
{
public:
    // The four values of a level, in the order the dialog shows them.
    enum class Field { None, Name, Level, Days, Action };

    enum class Status
    {
        Done,
        Refused,   // a value breaks a rule of the levels; the reason says which, in Persian
        Duplicate, // the protocol already has that level number
        Gone,      // the row was deleted or changed elsewhere
        Failed     // the database refused; the reason is its own
    };
    struct Result
    {
        Status status = Status::Done;
        QString reason;
        Field field = Field::None; // for Refused: the value at fault
        qint64 id = 0;             // the key of the row written
        bool ok() const { return status == Status::Done; }
    };

    LevelStore(const QSqlDatabase& db, const Engine* engine, Enrolments* enrolments = nullptr);

    // A protocol name as it is typed: the Persian keyboard's letters as the farm's
    // (typedtext::farmLetters), without the blanks around it.
    static QString protocolName(const QString& typed);
    // Whether the level as the grid read it may leave its place in the sequence: Done, Refused
    // with the reason (the open enrolments that hold it), or Failed.
    Result mayLeave(const QSqlRecord& read) const;
    // What moves when the level leaves its place: the levels after it and the open enrolments
    // on them. False with the engine's reason.
    struct Moves
    {
        int levels = 0;
        int cows = 0;
    };
    bool movesAfter(const QSqlRecord& read, Moves* moves, QString* error) const;
    // What the typed level's days do to the due dates of the protocol's open enrolments, when
    // it keeps its protocol and number; none moves otherwise. False with the engine's reason.
    bool dueShift(const QSqlRecord& read, const TypedLevel& typed, Enrolments::DueShift* shift, QString* error) const;
    // Whether the typed level leaves the place of the level as read.
    static bool leavesPlace(const QSqlRecord& read, const TypedLevel& typed);

    // The one place a number field is read: blanks around it ignored, Persian and Arabic-Indic
    // digits read as 0..9. False when the text is not a whole number that fits 32 bits.
    static bool readNumber(const QString& text, int* value);

    // The first value that breaks a rule, with its reason; Done when none does.
    Result check(const TypedLevel& typed) const;
    // The rules of a protocol name alone, once its blanks around it are removed.
    Result checkName(const QString& proName) const;

    Result add(const TypedLevel& typed);
    // read: the row as the grid read it, with its key PDesignID.
    Result change(const QSqlRecord& read, const TypedLevel& typed);
    Result remove(const QSqlRecord& read);

    // The statements, each "?" a bound value. The key of a protocol's level (name, level); a new
    // level (name, level, days, action); a level written over, or deleted, only while its row
    // still holds what was read (the new values, then the values the condition appends to binds).
    static QString keyStatement();
    static QString insertStatement();
    static QString updateStatement(const QSqlRecord& read, QVariantList* binds);
    static QString deleteStatement(const QSqlRecord& read, QVariantList* binds);
    // The levels of a protocol after a level (name, level and the key of the row left out
    // bound), moved down by one in two statements: out of the way of the unique key first.
    static QStringList moveDownStatements();

private:
    struct Values;
    Result parse(const TypedLevel& typed, Values* values) const;
    // Inserts the level, or (read given) writes it over the row as it was read.
    Result write(const Values& values, const QSqlRecord* read);
    // The key of the row that holds this protocol's level; null when there is none.
    QVariant keyOf(const QString& proName, int level, QString* error) const;
    Result refused(Field field, const QString& reason) const;
    Result failed(const QString& reason) const;
    // Inside the open transaction: the open enrolments of each named protocol follow its design.
    Result followDesign(const QStringList& proNames, QList<qint64>* keys);
    // Inside the open transaction, the level as read having left its place: the levels after it
    // (but the row itself) move down by one, and the open enrolments on them with them.
    Result closeGap(const QSqlRecord& read, QList<qint64>* keys);
    // The width of a text column as the farm's schema declares it; 0 when it sets none.
    int width(const QString& column) const;

    QSqlDatabase m_db;
    const Engine* m_engine;
    Enrolments* m_enrolments;
};
