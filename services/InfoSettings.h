#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// The suite's settings table (one row per group and key) and its comment lists, as the tool
// reads and writes them. Values typed by users reach the engine as bound values only. Each call
// answers false with the engine's own reason when the database refuses.
namespace infosettings {

// What reading a setting that is not there gives.
QString noAnswer();
// A blank group stands for the group of the settings without one.
QString groupOf(const QString& group);

// The value of the first row whose group and key equal the given ones letter for letter, or
// noAnswer(). The table is named as the engine finds it.
bool read(const QSqlDatabase& db, const QString& table, const QString& group, const QString& key,
          QString* value, QString* error = nullptr);
// Changes the value of that row, or adds a row with the description (when there is one). An
// existing row's description is kept. One transaction.
bool write(const QSqlDatabase& db, const QString& table, const QString& group, const QString& key,
           const QString& value, const QString& description, QString* error = nullptr);

// Records the caption as a new comment group ("Group" and the next number in the group
// "FrGroups", the counter "NextGroupNumber" moved on) unless some setting's value already holds
// it (a known caption costs one read). Recording is one transaction that begins with a write and
// checks the caption again, so two programs recording at once take their numbers one after the
// other. A counter that is no number records nothing.
bool recordCommentGroup(const QSqlDatabase& db, const QString& table, const QString& caption,
                        QString* error = nullptr);

// The active comments of the list with that caption, in the order the engine gives them; a
// blank comment is listed as "-".
bool activeComments(const QSqlDatabase& db, const QString& caption, QStringList* comments,
                    QString* error = nullptr);

} // namespace infosettings
