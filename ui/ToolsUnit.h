#pragma once

#include "ui/Dialogs.h"
#include "services/SqlText.h"

#include <QObject>
#include <QPointer>
#include <QSqlDatabase>
#include <QStringList>

class DatePicking;
class LogBoard;
namespace fielddefaults {
class Row;
}
class QLabel;
class QLineEdit;
class QWidget;

// The services every window shares: message, question, input and wait boxes, the SQL helpers
// with their trace files, solar dates and today's date, and starting outside programs.
// Created once by the program entry, before the data module.
class TTools final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TTools)

public:
    explicit TTools(QObject* parent = nullptr);
    ~TTools() override;

    static TTools* instance();

    // Program-wide values set once at start.
    void FormCreate();

    // The connection all SQL helpers run on (the data module's, once it is connected), and how
    // its engine reads text values.
    void setServerConnection(const QString& connectionName, sqltext::TextLiterals literals);
    QSqlDatabase ServerConnection() const;
    // A text value quoted for the connection's engine.
    QString quoted(const QString& value) const { return sqltext::quoted(value, m_literals); }
    sqltext::TextLiterals textLiterals() const { return m_literals; }

    // The board that failed statements are posted to while it is showing.
    void setBoard(LogBoard* board);
    LogBoard* board() const;

    // Boxes.
    void ShowMsg(const QString& message);
    void ShowExceptMsg(const QString& message, const QString& systemMessage);
    // The question with "بله" and "خير"; Enter answers the default one (Dialogs::Yes or No).
    int AskYesNo(const QString& question, int defaultAnswer = Dialogs::Yes);
    // The question asked about one cow of a run: Yes, No, YesToAll, NoToAll, Stop (Dialogs), or
    // Closed. The box's buttons have the objectNames of those answers ("YesToAll", ...).
    int AskYesNoForAll(const QString& question);
    void ShowBoxMessage(const QString& text = QString());
    void ShowBoxClose();
    QWidget* waitBox() const;
    QString waitBoxText() const;
    bool InQuery(const QString& prompt, QString& value);
    static bool IsBlank(const QString& text);
    void SwitchToFarsi();
    static QString exceptMessageText(const QString& message, const QString& systemMessage);
    // A file that could not be written: the error box names it and gives the system's reason.
    void ShowWriteError(const QString& path, const QString& reason);
    static QString writeErrorMessage(const QString& path);
    // The message, a rule, and the system's own message under its caption (the error box's text
    // without its cut); used wherever a failure is told with the engine's reason.
    static QString withSystemMessage(const QString& message, const QString& systemMessage);

    // SQL helpers. *ok, when given, tells whether the statement ran: a failed count and a failed
    // check have then been told to the user and ended the program.
    int ExecSql(const QString& statement, bool* ok = nullptr);
    // The statement ExecSql runs: blanks dropped from its start, and a SELECT without the letters
    // COUNT rewritten into a count of its rows in the column Res.
    static QString countedStatement(const QString& statement);
    bool DoSqlAndReturnParameters(const QString& statement);
    int DoSqlForCreateList(const QString& statement, QStringList& list);
    bool IsTableExist(const QString& tableName, bool* ok = nullptr);
    // The SELECT whose rows IsTableExist counts.
    QString tableExistStatement(const QString& tableName) const;
    QStringList& ReturnParams() { return m_returnParams; }

    // The suite's settings and comment lists (InfoSettings). A failure is shown with the engine's
    // reason: reading then gives NOTANSWER, writing and filling false.
    void setInfoTable(const QString& tableName);
    QString ReadInformation(const QString& group, const QString& key);
    bool WriteInformation(const QString& group, const QString& key, const QString& value,
                          const QString& description);
    bool Cow_FillWithFirstComments(const QString& caption, QStringList& list);

    // Field defaults: the values a window remembers for the rows it adds, in ini/<name>.Ini of
    // the program folder (the name keeps its own extension, so "Sel1CowForm.Ini" is kept in
    // "Sel1CowForm.Ini.Ini"). Loading sets the row's fields that the file names; a missing file
    // is asked about once (Yes makes it empty, which then stands for "no defaults"), and a line
    // whose value does not suit its field is told by its number and passed over. Saving rewrites
    // the file's lines with the row's values and never makes the file. False when the file could
    // not be read or written (told with the system's reason), or a line was passed over.
    static QString defaultsFile(const QString& name);
    bool LoadDefField(fielddefaults::Row& row, const QString& name);
    bool SaveDefField(const fielddefaults::Row& row, const QString& name);

    // Runs a setup script batch by batch, logging each on the board. A batch that finds the
    // database file damaged ends the run: no further batch is sent, and *stoppedOnDamage is set.
    bool DoScriptFromfile(const QString& caption, const QString& fileName, bool* stoppedOnDamage = nullptr);

    // Outside programs and documents.
    // A document or program opened by the shell; false, and told, when nothing opened it.
    bool ExecuteFile(const QString& path);
    void ExecuteFilePara(const QString& path, const QString& parameters);

    // Solar dates.
    bool IsValidDate(const QString& date);
    QString CompleateDate(const QString& date);
    static QString ToFarsiDate(const QString& gregorian);
    QString FarsiToday() const { return m_farsiTodayText; }
    // Recomputes today's solar date from the clock.
    void refreshFarsiToday();

    // The calendar picker that date fields are filled from.
    void setDatePicker(DatePicking* picker);
    // Presets the picker from the field's date (a valid one; an invalid one is told first) or
    // else today, shows it, and writes the accepted date into the field.
    void PickDateFromDate(QLineEdit* edit);
    // The keys that open a date field's picker, in every date field of the program: F4, and
    // Alt+Down as a drop-down list opens.
    static bool IsPickKey(const class QKeyEvent* event);

private:
    void fitWaitBox(QWidget* box) const;
    // The defaults file's lines; a file that cannot be read is told with the system's reason.
    bool readDefaults(const QString& path, QStringList* lines);
    // The failed statement's row on the board, with the engine's reason in a row of its own.
    void postFailure(const QString& key, const QString& statement, const QString& reason);

    QString m_connectionName;
    sqltext::TextLiterals m_literals = sqltext::TextLiterals::Plain;
    QString m_infoTable = QStringLiteral("Dbo.Info");
    QStringList m_returnParams;
    QString m_farsiTodayText;
    QPointer<QWidget> m_waitBox;
    QLabel* m_waitText = nullptr;
    int m_waitWidth = 0; // the width the first text gave the wait box
    LogBoard* m_board = nullptr;
    DatePicking* m_datePicker = nullptr;
};
