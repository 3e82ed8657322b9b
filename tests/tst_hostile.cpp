#include "app/Program.h"
#include "calendar/Clock.h"
#include "cowops/NextLevelUnit.h"
#include "cowops/OutUnit.h"
#include "cowops/Sel1CowUnit.h"
#include "data/WorkListModel.h"
#include "group/OutGroupUnit.h"
#include "data/DataUnit.h"
#include "data/Engine.h"
#include "data/Enrolments.h"
#include "protocols/ProDefineAEUnit.h"
#include "protocols/ProDefineUnit.h"
#include "ui/Dialogs.h"
#include "ui/SideBar.h"
#include "services/SqlFailure.h"
#include "services/SqlText.h"
#include "ui/ToolsUnit.h"
#include "tests/EnrolmentProgram.h"
#include "tests/TestSupport.h"
#include "tests/Typing.h"
#include "worklist/MainUnit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTabBar>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// Every table of the farm, row by row, each value with its type and its bytes: a value stored
// other than as meant (a number as text, a cut or re-encoded text) shows. The day-count
// procedure's own bookkeeping is left out.
using Dump = QMap<QString, QMap<qint64, QString>>;

Dump dumpOf(const QSqlDatabase& db)
{
    Dump dump;
    QSqlQuery tables(db);
    tables.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' "
                               "AND name NOT LIKE 'P_Compute%'"));
    while (tables.next()) {
        const QString table = tables.value(0).toString();
        QStringList values;
        QSqlQuery columns(db);
        columns.exec(QStringLiteral("PRAGMA table_info(%1)").arg(table));
        while (columns.next())
            values.append(QStringLiteral("typeof(%1) || ':' || hex(%1)").arg(columns.value(1).toString()));
        QSqlQuery rows(db);
        rows.exec(QStringLiteral("SELECT rowid, %1 FROM %2").arg(values.join(QStringLiteral(" || '|' || ")), table));
        auto& into = dump[table];
        while (rows.next())
            into.insert(rows.value(0).toLongLong(), rows.value(1).toString());
    }
    return dump;
}

// What changed between two dumps: "table:rowid" for every row added, removed or changed.
QStringList changes(const Dump& before, const Dump& after)
{
    QStringList changed;
    for (const QString& table : before.keys() + after.keys()) {
        const auto a = before.value(table), b = after.value(table);
        for (auto it = a.cbegin(); it != a.cend(); ++it)
            if (b.value(it.key(), QStringLiteral("<gone>")) != it.value())
                changed.append(table + u':' + QString::number(it.key()));
        for (auto it = b.cbegin(); it != b.cend(); ++it)
            if (!a.contains(it.key()))
                changed.append(table + u':' + QString::number(it.key()));
    }
    changed.removeDuplicates();
    return changed;
}

enum class Dialog { Entry, Advance, Exit, Protocol, GroupAdvance, GroupExit };
// How a field's text reaches the database: only to look something up (a body, a level of the
// entry, a date, which must name something that exists or be refused), as a whole number, or as
// the text itself.
enum class Kind { LookUp, Number, Text };

struct Field
{
    const char* name;
    Dialog dialog;
    const char* objectName; // the control the value is typed into
    Kind kind;
    const char* table;      // where the text or number is stored
    const char* column;
};

// Every field of every dialog that writes: one more dialog is one more group of rows here and a
// driver below.
const Field kFields[] = {
    {"entry body", Dialog::Entry, "Edit1", Kind::LookUp, nullptr, nullptr},
    {"entry level", Dialog::Entry, "DbLEdit", Kind::LookUp, nullptr, nullptr},
    {"entry date", Dialog::Entry, "DbTEdit", Kind::LookUp, nullptr, nullptr},
    {"entry doctor", Dialog::Entry, "DbDCombo", Kind::Text, "P_Work", "PDoc"},
    {"advance body", Dialog::Advance, "Edit1", Kind::LookUp, nullptr, nullptr},
    {"advance date", Dialog::Advance, "Edit2", Kind::LookUp, nullptr, nullptr},
    {"exit body", Dialog::Exit, "Edit1", Kind::LookUp, nullptr, nullptr},
    {"exit date", Dialog::Exit, "DBEdit1", Kind::LookUp, nullptr, nullptr},
    {"exit reason", Dialog::Exit, "DbDCombo", Kind::Text, "P_Work", "POutResone"},
    {"protocol name", Dialog::Protocol, "", Kind::Text, "P_ProtocolDesign", "ProName"},
    {"protocol level", Dialog::Protocol, "level", Kind::Number, "P_ProtocolDesign", "PLevel"},
    {"protocol days", Dialog::Protocol, "days", Kind::Number, "P_ProtocolDesign", "PDays"},
    {"protocol action", Dialog::Protocol, "action", Kind::Text, "P_ProtocolDesign", "PAct"},
    {"group advance date", Dialog::GroupAdvance, "Edit1", Kind::LookUp, nullptr, nullptr},
    {"group exit date", Dialog::GroupExit, "Edit1", Kind::LookUp, nullptr, nullptr},
    {"group exit reason", Dialog::GroupExit, "ComboBox1", Kind::Text, "P_Work", "POutResone"},
};

// The hostile values, typed (pasted) into each field.
const QList<QPair<const char*, QString>>& hostileTexts()
{
    static const QList<QPair<const char*, QString>> values{
        {"quotes", QStringLiteral("O'Brien '' \"x\"")},
        {"drop table", QStringLiteral("'; DROP TABLE P_Work; --")},
        {"comment marks", QStringLiteral("/* -- // */ #")},
        {"NUL", QStringLiteral("a") + QChar(0) + QStringLiteral("b")},
        {"100,000 characters", QString(100000, QChar(0x0628))},
        {"right-to-left and zero-width marks", QString::fromUtf16(u"\u200F\u202Bاب c\u200C\u200D\u202C\u200E")},
        {"Persian digits", QString::fromUtf16(u"\u06F9\u06F8\u06F7\u06F6\u06F5")},
        {"negative", QStringLiteral("-5")},
        {"huge", QStringLiteral("99999999999999999999")},
        {"line breaks and GO", QStringLiteral("a\r\nGO\r\nb")},
    };
    return values;
}

// A paste over the field's text: the field's own limits (length, validator) apply as they do to
// the user's paste.
void paste(QLineEdit* field, const QString& text)
{
    field->setFocus();
    field->selectAll();
    field->insert(text);
}

QLineEdit* lineOf(QWidget* widget)
{
    if (auto* box = qobject_cast<QComboBox*>(widget))
        return box->lineEdit();
    return qobject_cast<QLineEdit*>(widget);
}

} // namespace

// Hostile values typed into every field that reaches the database, in every dialog that writes,
// on the program and a real SQLite farm: afterwards the farm holds exactly what the operation
// meant to write (nothing when the dialog refused the value), byte for byte, and the program
// goes on.
class TestHostile : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void hostileValues_data();
    void hostileValues();
    void faultToldAndProgramGoesOn();

private:
    Program* program() const { return m_run.program(); }
    QSqlDatabase db() const { return m_run.db(); }
    // Fills the dialog with ordinary values and the hostile one in the field, and presses OK;
    // *text gets the field's text at that moment. True when the dialog took it (it showed again,
    // for the next cow or level), false when it refused.
    void drive(const Field& field, const QString& value, QString* text, bool* taken);
    void driveCow(Dialog dialog, const Field& field, const QString& value, QString* text, bool* taken);
    void driveProtocol(const Field& field, const QString& value, QString* text, bool* taken);
    // The group mode's run over a list that shows one open enrolment.
    void driveGroup(const Field& field, const QString& value, QString* text, bool* taken);
    // In an open dialog after its OK: a refusal leaves it open and it is cancelled; a dialog
    // that took the value shows again, and that showing is cancelled.
    void finish(QDialog* dialog, testsupport::DialogScript* script, bool* taken);

    testsupport::EnrolmentProgram m_run;
    std::unique_ptr<testsupport::DialogScript> m_entry, m_advance, m_exit, m_protocols, m_levels, m_group;
    int m_cowWithClosed = -1; // may be entered
    int m_cowWithOpen = -1;   // may be advanced and taken out
};

void TestHostile::initTestCase()
{
    testsupport::initGuiTest();
    appclock::setToday(QDate(2026, 12, 11));
}

void TestHostile::init()
{
    testsupport::resetSession();
    QString error;
    QVERIFY2(m_run.start(&error), qPrintable(error));
    QVERIFY(program()->dm()->TP_Work()->recompute().ok()); // the day counts as of today, once
    // The comment lists' groups recorded in the settings, as their dialogs' first showing does.
    QStringList comments;
    for (const QString& list : {QStringLiteral("دكتر"), QStringLiteral("علت خروج پروتكل")})
        QVERIFY(program()->tools()->Cow_FillWithFirstComments(list, comments));
    for (int cow = 0; cow < m_run.cows().serials.size() && (m_cowWithClosed < 0 || m_cowWithOpen < 0); ++cow) {
        CowFacts facts;
        const bool enterable = program()->dm()->TP_Work()->checkCow(m_run.cows().bodies.at(cow), &facts).ok();
        if (enterable && m_cowWithClosed < 0)
            m_cowWithClosed = cow;
        if (!enterable && cow >= 30 && cow < 60 && m_cowWithOpen < 0)
            m_cowWithOpen = cow;
    }
    QVERIFY(m_cowWithClosed >= 0 && m_cowWithOpen >= 0);
    QTabBar* tabs = program()->mainForm()->PrNamesTab();
    QCOMPARE(tabs->tabText(1), QStringLiteral("T"));
    QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, tabs->tabRect(1).center());
    m_entry = std::make_unique<testsupport::DialogScript>(program()->sel1Cow());
    m_advance = std::make_unique<testsupport::DialogScript>(program()->nextLevel());
    m_exit = std::make_unique<testsupport::DialogScript>(program()->out());
    m_protocols = std::make_unique<testsupport::DialogScript>(program()->proDefine());
    m_levels = std::make_unique<testsupport::DialogScript>(program()->proDefineAE());
    m_group = std::make_unique<testsupport::DialogScript>(program()->outGroup());
}

void TestHostile::cleanup()
{
    const bool leftover = testsupport::closeLeftoverModals();
    int pending = 0, unexpected = 0;
    for (auto* script : {&m_entry, &m_advance, &m_exit, &m_protocols, &m_levels, &m_group}) {
        pending += *script ? (*script)->pending() : 0;
        unexpected += *script ? (*script)->unexpected() : 0;
        script->reset();
    }
    m_cowWithClosed = m_cowWithOpen = -1;
    QVERIFY2(m_run.stop(), "a case stalled in a modal loop");
    QVERIFY(!leftover);
    QCOMPARE(unexpected, 0);
    QCOMPARE(pending, 0);
}

void TestHostile::finish(QDialog* dialog, testsupport::DialogScript* script, bool* taken)
{
    *taken = !dialog->isVisible();
    if (*taken)
        script->expect([dialog] { dialog->reject(); });
    else
        dialog->reject();
}

void TestHostile::driveCow(Dialog kind, const Field& field, const QString& value, QString* text, bool* taken)
{
    const bool entry = kind == Dialog::Entry;
    QDialog* dialog = entry ? static_cast<QDialog*>(program()->sel1Cow())
                            : kind == Dialog::Advance ? static_cast<QDialog*>(program()->nextLevel())
                                                      : static_cast<QDialog*>(program()->out());
    testsupport::DialogScript* script = entry ? m_entry.get() : kind == Dialog::Advance ? m_advance.get() : m_exit.get();
    const QString body = m_run.cows().bodies.at(entry ? m_cowWithClosed : m_cowWithOpen);
    script->expect([=, this] {
        const auto put = [&](const char* name, const QString& ordinary, bool enter) {
            QLineEdit* line = lineOf(dialog->findChild<QWidget*>(QString::fromLatin1(name)));
            QVERIFY2(line, name);
            const bool hostile = qstrcmp(name, field.objectName) == 0;
            paste(line, hostile ? value : ordinary);
            if (hostile)
                *text = line->text();
            if (enter)
                testsupport::pressEnter(line);
        };
        put("Edit1", body, true);
        if (entry) {
            put("DbLEdit", QStringLiteral("1"), true);
            put("DbTEdit", QStringLiteral("1405/09/18"), false);
            put("DbDCombo", QStringLiteral("dr"), false);
        } else if (kind == Dialog::Advance) {
            put("Edit2", QStringLiteral("1405/09/18"), false);
        } else {
            put("DBEdit1", QStringLiteral("1405/09/18"), false);
            put("DbDCombo", QStringLiteral("sold"), false);
        }
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("Button1")), Qt::LeftButton);
        finish(dialog, script, taken);
    });
    program()->mainForm()->dxWinXPBar1()->click(entry ? TMainForm::EnterCow
                                                      : kind == Dialog::Advance ? TMainForm::NextLevel
                                                                                : TMainForm::ExitProtocol);
}

void TestHostile::driveProtocol(const Field& field, const QString& value, QString* text, bool* taken)
{
    TProDefineForm* form = program()->proDefine();
    TProDefineAEForm* levels = program()->proDefineAE();
    const bool hostileName = qstrlen(field.objectName) == 0;
    if (hostileName)
        *text = value;
    Dialogs::queueText(hostileName ? value : QStringLiteral("H"));
    *taken = false;
    m_levels->expect([=, this] {
        const auto put = [&](QLineEdit* line, const char* name, const QString& ordinary) {
            const bool hostile = qstrcmp(name, field.objectName) == 0;
            paste(line, hostile ? value : ordinary);
            if (hostile)
                *text = line->text();
        };
        put(levels->levelEdit(), "level", QStringLiteral("1"));
        put(levels->daysEdit(), "days", QStringLiteral("0"));
        put(levels->actionEdit(), "action", QStringLiteral("act"));
        levels->Button1Click();
        finish(levels, m_levels.get(), taken);
    });
    m_protocols->expect([form] {
        form->findChild<SideBar*>(QStringLiteral("dxWinXPBar1"))->click(0); // a new protocol
        QTest::mouseClick(form->findChild<QPushButton*>(QStringLiteral("dxButton2")), Qt::LeftButton);
    });
    program()->mainForm()->dxWinXPBar1()->click(TMainForm::DefineProtocol);
    // A name refused before its first level leaves the level dialog unshown.
    if (hostileName && m_levels->pending() == 1)
        m_levels.reset(new testsupport::DialogScript(levels));
}

void TestHostile::driveGroup(const Field& field, const QString& value, QString* text, bool* taken)
{
    const bool exit = field.dialog == Dialog::GroupExit;
    const qint64 key = program()->dm()->TP_Work()->openEnrolmentOf(m_run.cows().bodies.at(m_cowWithOpen)).toLongLong();
    QVERIFY(program()->dm()->TP_VWork()->applyFilter(QStringLiteral("ProID IN (%1)").arg(key)));
    if (!program()->mainForm()->dxCheckbox2()->isChecked())
        program()->mainForm()->dxCheckbox2()->click();
    Dialogs::queueButton(Dialogs::Yes); // the question before the run
    TOutGroupForm* dialog = program()->outGroup();
    m_group->expect([=, this] {
        const auto put = [&](QLineEdit* line, const char* name, const QString& ordinary) {
            const bool hostile = qstrcmp(name, field.objectName) == 0;
            paste(line, hostile ? value : ordinary);
            if (hostile)
                *text = line->text();
        };
        put(dialog->Edit1(), "Edit1", QStringLiteral("1405/09/18"));
        if (exit)
            put(dialog->ComboBox1()->lineEdit(), "ComboBox1", QStringLiteral("sold"));
        QTest::mouseClick(dialog->Button1(), Qt::LeftButton);
        // The run shows the dialog once: a refused value leaves it open.
        *taken = !dialog->isVisible();
        if (!*taken)
            dialog->reject();
    });
    program()->mainForm()->dxWinXPBar1()->click(exit ? TMainForm::ExitProtocol : TMainForm::NextLevel);
}

void TestHostile::drive(const Field& field, const QString& value, QString* text, bool* taken)
{
    switch (field.dialog) {
    case Dialog::Protocol:
        driveProtocol(field, value, text, taken);
        break;
    case Dialog::GroupAdvance:
    case Dialog::GroupExit:
        driveGroup(field, value, text, taken);
        break;
    default:
        driveCow(field.dialog, field, value, text, taken);
    }
}

void TestHostile::hostileValues_data()
{
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("value");
    for (int f = 0; f < int(std::size(kFields)); ++f)
        for (const auto& [name, value] : hostileTexts())
            QTest::addRow("%s: %s", kFields[f].name, name) << f << value;
}

void TestHostile::hostileValues()
{
    QFETCH(int, field);
    QFETCH(QString, value);
    const Field& f = kFields[field];
    const Dump before = dumpOf(db());
    QString text;
    bool taken = false;
    Dialogs::clearShown();
    drive(f, value, &text, &taken);
    const Dump after = dumpOf(db());
    QStringList changed = changes(before, after);
    // A change of an enrolment adds its history row, checked apart.
    const QStringList history = changed.filter(QRegularExpression(QStringLiteral("^P_WorkHistory:")));
    for (const QString& row : history)
        changed.removeAll(row);
    QCOMPARE(history.size(), taken && QString::fromLatin1(f.table) == QLatin1String("P_Work") ? 1 : 0);

    // The program goes on, on a sound farm with every table there.
    QVERIFY(program()->mainForm()->isVisible() && !QApplication::activeModalWidget());
    QCOMPARE(after.keys(), before.keys());
    QCOMPARE(m_run.value(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
    if (!taken) {
        // A text is refused only when it is longer than its column takes.
        if (f.kind == Kind::Text)
            QVERIFY2(value.size() > program()->dm()->engine()->textWidth(db(), QString::fromLatin1(f.table),
                                                                        QString::fromLatin1(f.column)),
                     "a text that fits its column was refused");
        // Refused: nothing written.
        QVERIFY2(changed.isEmpty(), qPrintable(changed.join(u' ')));
        return;
    }
    // A value that only looks something up never names a cow, level or date here.
    QVERIFY2(f.kind != Kind::LookUp, qPrintable(QStringLiteral("taken: ") + text.left(40)));
    // Taken: one row of the operation, and the field's value in its column as the field held it.
    QCOMPARE(changed.size(), 1);
    const QString table = QString::fromLatin1(f.table);
    QVERIFY2(changed.first().startsWith(table + u':'), qPrintable(changed.first()));
    const qint64 rowid = changed.first().section(u':', 1).toLongLong();
    QSqlQuery query(db());
    QVERIFY(query.exec(QStringLiteral("SELECT %1, typeof(%1) FROM %2 WHERE rowid = %3")
                           .arg(QString::fromLatin1(f.column), table)
                           .arg(rowid)) &&
            query.next());
    if (f.kind == Kind::Number) {
        int number = 0;
        QVERIFY2(sqltext::readWholeNumber(text, &number), qPrintable(text));
        QCOMPARE(query.value(1).toString(), QStringLiteral("integer"));
        QCOMPARE(query.value(0).toInt(), number);
    } else {
        QCOMPARE(query.value(1).toString(), QStringLiteral("text"));
        QCOMPARE(query.value(0).toString(), text);
        // No longer than the server's column would take it.
        const int width = program()->dm()->engine()->textWidth(db(), table, QString::fromLatin1(f.column));
        QVERIFY2(width > 0 && text.size() <= width, qPrintable(QString::number(text.size())));
    }
}

void TestHostile::faultToldAndProgramGoesOn()
{
    // Another program holds the farm's write lock past the wait: the exit is refused with the
    // fault's message and nothing written; once the lock is gone, the same dialog takes it.
    const Field& reason = *std::find_if(std::begin(kFields), std::end(kFields),
                                        [](const Field& f) { return qstrcmp(f.name, "exit reason") == 0; });
    const QString lockerName = QStringLiteral("hostile-locker");
    {
        QSqlDatabase locker = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), lockerName);
        locker.setDatabaseName(m_run.farmFile());
        QVERIFY(locker.open());
        QVERIFY(QSqlQuery(locker).exec(QStringLiteral("BEGIN IMMEDIATE")));
        const Dump before = dumpOf(db());
        QString text;
        bool taken = true;
        Dialogs::clearShown();
        drive(reason, QStringLiteral("sold"), &text, &taken);
        QVERIFY(!taken);
        QCOMPARE(changes(before, dumpOf(db())), QStringList());
        const QStringList shown = Dialogs::shownTexts();
        QCOMPARE(shown.size(), 1);
        QVERIFY2(shown.first().contains(sqlfailure::faultMessage(sqlfailure::Fault::Busy)), qPrintable(shown.first()));
        QVERIFY(QSqlQuery(locker).exec(QStringLiteral("ROLLBACK")));
        locker.close();
    }
    QSqlDatabase::removeDatabase(lockerName);

    const Dump before = dumpOf(db());
    QString text;
    bool taken = false;
    drive(reason, QStringLiteral("sold"), &text, &taken);
    QVERIFY(taken);
    // The enrolment's row and its history row.
    QCOMPARE(changes(before, dumpOf(db())).size(), 2);
}

QTEST_MAIN(TestHostile)
#include "tst_hostile.moc"
