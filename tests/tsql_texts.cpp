// Collects the SQL texts the tool builds for SQL Server, for scripts/lib/check-tsql.mjs to parse
// with a T-SQL grammar: the real builders are run with the SQL Server engine (no server is
// needed to build a text) and with typed values chosen to break a text that quotes them wrongly.
//
//     tsql_texts <output.json>
//
// The output is a JSON array of {name, text, values}: values are the typed texts that the text
// must hold as N'...' literals, unchanged. A builder joins the collection with one more add()
// in the section of its unit below (or a new section called from main).

#include "barn/BarnPeople.h"
#include "barn/CowHistory.h"
#include "barn/TodayList.h"
#include "data/ConnectionFinder.h"
#include "data/DataUnit.h"
#include "data/Engine.h"
#include "data/Enrolments.h"
#include "report/Scorecard.h"
#include "data/FarmSchema.h"
#include "data/SqliteProcedures.h"
#include "data/WorkHistory.h"
#include "data/WorkListStatements.h"
#include "protocols/LevelStore.h"
#include "services/SqlText.h"
#include "ui/ToolsUnit.h"
#include "worklist/DueMarks.h"
#include "worklist/FilterFiles.h"
#include "worklist/TabFilter.h"
#include "worklist/WorkListColumns.h"
#include "worklist/Worksheet.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlRecord>
#include <QTextStream>

#include <functional>
#include <memory>
#include <optional>

namespace {

const QString kSqlDir = QStringLiteral(VETRILO_SQL_DIR);
// The day handed to every builder that compares against today; each text built with it lists
// kToday in its values, so the check looks for it as a literal too.
const QString kToday = QStringLiteral("1405/09/20");

// Typed values that a text quoting them wrongly turns into a syntax error, a second statement or
// a different literal; the Persian ones are lost when written without the N prefix.
const QList<QPair<QString, QString>> kHostile = {
    {QStringLiteral("quote"), QStringLiteral("O'Neil's")},
    {QStringLiteral("quotes only"), QStringLiteral("''")},
    {QStringLiteral("closing quote and statement"), QStringLiteral("x'); DELETE FROM P_Work; --")},
    {QStringLiteral("N prefix"), QStringLiteral("N'x' + N'")},
    {QStringLiteral("brackets"), QStringLiteral("[P_Work]] ]")},
    {QStringLiteral("semicolon and comments"), QStringLiteral("a;b -- c /* d")},
    {QStringLiteral("SQL words"), QStringLiteral("select Count(*) from P_Work")},
    {QStringLiteral("double quotes and ?"), QStringLiteral("\"ProID\" = ?")},
    {QStringLiteral("Persian"), QStringLiteral("پروتكل يك")},
    {QStringLiteral("Persian with quotes"), QStringLiteral("دكتر 'ياري'")},
    {QStringLiteral("blanks and line break"), QStringLiteral("  a\r\nb  ")},
    {QStringLiteral("empty"), QString()},
};

// Holds the texts in the order they are added and writes them all in one go. The order of the
// collect calls in main is the order of the output array.
class Collection
{
public:
    // values: the typed texts that text must hold as N'...' literals, unchanged.
    void add(const QString& name, const QString& text, const QStringList& values = {})
    {
        // Each entry is a JSON object with three keys; values is an empty array when the text
        // embeds no typed value.
        m_texts.append(QJsonObject{{QStringLiteral("name"), name},
                                   {QStringLiteral("text"), text},
                                   {QStringLiteral("values"), QJsonArray::fromStringList(values)}});
    }
    // One text per hostile value.
    void addForEach(const QString& name, const std::function<QString(const QString&)>& build)
    {
        // One entry per pair of kHostile (twelve pairs), named like "name [quote]", each carrying
        // only that pair's value, so one builder yields twelve texts.
        for (const auto& [label, value] : kHostile)
            add(name + QStringLiteral(" [") + label + u']', build(value), {value});
    }
    // Writes the whole array as indented JSON over any earlier file. It fails, with QFile's
    // message in *error, if the file does not open, the write returns an error or the flush fails.
    bool write(const QString& path, QString* error) const
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            file.write(QJsonDocument(m_texts).toJson()) < 0 || !file.flush()) {
            *error = file.errorString();
            return false;
        }
        return true;
    }
    // The number of texts gathered, for the summary line main prints.
    qsizetype size() const { return m_texts.size(); }

private:
    // Each element is one {name, text, values} object added through add().
    QJsonArray m_texts;
};

// The columns of the tool's view and tables as the farm's script makes them.
class FarmColumns
{
public:
    // Builds an in-memory SQLite farm under its own connection name. The && chain runs open, the
    // solar functions, the suite objects and the ProSetup script in that order and stops at the
    // first failure, whose message is left in m_error.
    FarmColumns()
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), kName);
        db.setDatabaseName(QStringLiteral(":memory:"));
        m_ok = db.open() && sqliteproc::registerSolarFunctions(db, &m_error) &&
               farm::createSuiteObjects(db, &m_error) &&
               farm::runScriptFile(db, kSqlDir + QStringLiteral("/sqlite/ProSetup.Cmd"), &m_error);
        // When open itself failed, no later step ran to fill m_error, so the database's own error
        // is taken.
        if (!db.isOpen())
            m_error = db.lastError().text();
    }
    // Drops the named connection when the object goes away; main keeps one FarmColumns alive while
    // the records are read.
    ~FarmColumns() { QSqlDatabase::removeDatabase(kName); }

    // Copies the stored message out whether or not setup worked, and returns whether all four
    // steps did.
    bool ok(QString* error) const
    {
        *error = m_error;
        return m_ok;
    }
    // The columns of a table or view as the script left them, taken through a fresh handle on the
    // named connection; Qt gives an empty record for a name it does not know.
    QSqlRecord record(const QString& table) const { return QSqlDatabase::database(kName).record(table); }

private:
    // Kept apart from the "tsql-texts" name that main gives the ODBC connection, so the two never
    // collide.
    static inline const QString kName = QStringLiteral("tsql-texts-farm");
    bool m_ok = false;
    QString m_error;
};

// ---------------------------------------------------------------- sections, one per unit

void collectEnrolments(Collection& texts, Engine* engine)
{
    // A default QSqlDatabase is passed because only the text builders are called and no query
    // runs; the clock lambda pins the day to kToday.
    const Enrolments enrolments(QSqlDatabase(), engine, [] { return kToday; });
    // The protocol name is typed; the level "12" is the tool's own text, so only the name goes
    // into values.
    texts.addForEach(QStringLiteral("Enrolments entry level lookup"), [&](const QString& name) {
        return enrolments.entryLevelStatement(name, QStringLiteral("12"));
    });
    // A level given as negative text, to see that the text still parses; only the name "A" is a
    // typed value.
    texts.add(QStringLiteral("Enrolments entry level lookup [negative level]"),
              enrolments.entryLevelStatement(QStringLiteral("A"), QStringLiteral("-2")),
              {QStringLiteral("A")});
    // Each hostile protocol name with level 3.
    texts.addForEach(QStringLiteral("Enrolments next-level lookup"),
                     [&](const QString& name) { return enrolments.nextLevelStatement(name, 3); });
    // The body number is the typed value here, tried with every hostile text.
    texts.addForEach(QStringLiteral("Enrolments open enrolment of a body"),
                     [&](const QString& body) { return enrolments.openEnrolmentStatement(body); });
    texts.addForEach(QStringLiteral("Enrolments open enrolments of a serial"),
                     [&](const QString& serial) { return enrolments.openCountStatement(serial); });
    // Same body lookup, for the cow rather than the enrolment.
    texts.addForEach(QStringLiteral("Enrolments cow of a body"),
                     [&](const QString& body) { return enrolments.cowStatement(body); });
    texts.addForEach(QStringLiteral("Enrolments action of a level"),
                     [&](const QString& name) { return enrolments.levelActionStatement(name, 2); });
    // Fixed texts with no typed value, so their values are empty.
    texts.add(QStringLiteral("Enrolments read"), Enrolments::readStatement(), {});
    texts.add(QStringLiteral("Enrolments insert"), Enrolments::insertStatement(), {});
    // The lock text comes from the engine, not from Enrolments, because its form depends on the
    // server type.
    texts.add(QStringLiteral("Enrolments lock of a cow's enrolments"), engine->cowLockStatement(), {});
    texts.add(QStringLiteral("Enrolments work-list row"), Enrolments::viewRowStatement(), {});
    // A batch of 500 rows read in one text.
    texts.add(QStringLiteral("Enrolments work-list rows of a batch"), Enrolments::readEachStatement(500), {});
    // The condition's '' is the tool's own text, not a typed value, so values stays empty and no N
    // literal is required.
    texts.add(QStringLiteral("Enrolments update"),
              Enrolments::updateStatement({QStringLiteral("PCurLevel"), QStringLiteral("POutDate")},
                                          QStringLiteral("PCurLevel = 2 AND (POutDate IS NULL OR LTrim(RTrim(POutDate)) = '')")),
              {});
}

// Every text of the work list over P_vWork, with the filter given.
void addWorkList(Collection& texts, const QString& name, const WorkListStatements& list, const QString& field,
                 const QStringList& values)
{
    // Every name of the group starts with this prefix, so the twelve texts of one filter sort
    // together in the output.
    const QString prefix = QStringLiteral("WorkList ") + name + QStringLiteral(": ");
    // Twelve texts per call, all carrying the same values, because the filter in force is part of
    // each one; the page sizes and offsets are only sample numbers.
    texts.add(prefix + QStringLiteral("first page"), list.firstRows(256), values);
    texts.add(prefix + QStringLiteral("page at an offset"), list.rowsAt(512, 256), values);
    texts.add(prefix + QStringLiteral("page after a key"), list.rowsAfterKey(256), values);
    texts.add(prefix + QStringLiteral("page from a key"), list.rowsFromKey(100), values);
    texts.add(prefix + QStringLiteral("page before a key"), list.rowsBeforeKey(256), values);
    // keyWhere and columnValues take the escaped Body column as the field they look in.
    texts.add(prefix + QStringLiteral("key of a value"), list.keyWhere(field), values);
    texts.add(prefix + QStringLiteral("key of a key"), list.keyOfKey(), values);
    texts.add(prefix + QStringLiteral("last key"), list.lastKey(), values);
    texts.add(prefix + QStringLiteral("count"), list.count(), values);
    texts.add(prefix + QStringLiteral("count before a key"), list.countBeforeKey(), values);
    texts.add(prefix + QStringLiteral("count from a key"), list.countFromKey(), values);
    texts.add(prefix + QStringLiteral("column values"), list.columnValues(field), values);
}

void collectWorkList(Collection& texts, const Engine* engine, const QSqlDriver* driver,
                     const QSqlRecord& view)
{
    // As the model sets them up: the view's columns written by the driver, the key ProID.
    QStringList fields;
    // Every column name passes through the ODBC driver's escapeIdentifier, so the texts carry
    // names in the form that driver writes them.
    for (int i = 0; i < view.count(); ++i)
        fields.append(driver->escapeIdentifier(view.fieldName(i), QSqlDriver::FieldName));
    WorkListStatements list;
    list.setEngine(engine);
    // The key column's place in the view's record; the record comes from the SQLite farm, so it is
    // the view the script makes.
    list.setColumns(QStringLiteral("P_vWork"), fields, view.indexOf(QStringLiteral("ProID")));
    // Body, escaped the same way as the columns, is the field used for the value lookups and for
    // allRows.
    const QString body = driver->escapeIdentifier(QStringLiteral("Body"), QSqlDriver::FieldName);

    addWorkList(texts, QStringLiteral("unfiltered"), list, body, {});

    // Sorted by a column's title, both ways; the pages from a place with a sort value and
    // without one.
    for (const bool descending : {false, true}) {
        // The sort column is escaped like the others; each direction produces its own twelve texts
        // plus the place texts below.
        list.setOrder(driver->escapeIdentifier(QStringLiteral("NextLvlDate"), QSqlDriver::FieldName), descending);
        const QString prefix =
            QStringLiteral("WorkList sorted ") + (descending ? QStringLiteral("descending") : QStringLiteral("ascending"));
        addWorkList(texts, prefix, list, body, {});
        // The page and count texts from a place, first with a sort value and then without one
        // (empty true).
        for (const bool empty : {false, true}) {
            const QString place = empty ? QStringLiteral(", a place without a sort value: ") : QStringLiteral(": ");
            texts.add(prefix + place + QStringLiteral("page after"), list.rowsAfterKey(256, empty), {});
            texts.add(prefix + place + QStringLiteral("page before"), list.rowsBeforeKey(256, empty), {});
            texts.add(prefix + place + QStringLiteral("count from"), list.countFromKey(empty), {});
        }
        texts.add(prefix + QStringLiteral(": sort value of a key"), list.sortValueOfKey(), {});
        texts.add(prefix + QStringLiteral(": every row"), list.allRows(body), {});
    }
    // The sort is cleared so the summaries and filter sections that follow build unsorted texts.
    list.setOrder(QString(), false);

    // The marked rows' counts and the coming days' counts.
    const duemarks::Days days = duemarks::daysFrom(kToday);
    // Columns and the condition both come from duemarks with the engine's literal style; kToday is
    // the typed value they must quote.
    texts.add(QStringLiteral("WorkList counts of marked rows"),
              list.summary(duemarks::countColumns(days, engine->textLiterals()),
                           duemarks::countedRows(days, engine->textLiterals())),
              {kToday});
    // The counts per due day up to today, grouped by NextLvlDate.
    texts.add(QStringLiteral("WorkList coming days"),
              list.summary(QStringLiteral("NextLvlDate, COUNT(*)"), duemarks::dueUpTo(kToday, engine->textLiterals()),
                           QStringLiteral("NextLvlDate")),
              {kToday});
    // The day's worksheet text, also quoting kToday.
    texts.add(QStringLiteral("day's worksheet"), worksheet::statement(kToday, engine->textLiterals()), {kToday});

    // The tab strips' filters: a protocol, a level, both.
    const auto literals = engine->textLiterals();
    // Each hostile protocol name as a tab's filter, once with level 0 and once with level 7;
    // setFilter replaces the filter before each addWorkList.
    for (const auto& [label, name] : kHostile) {
        list.setFilter(tabfilter::condition(name, 0, literals));
        addWorkList(texts, QStringLiteral("protocol tab [") + label + u']', list, body, {name});
        list.setFilter(tabfilter::condition(name, 7, literals));
        addWorkList(texts, QStringLiteral("protocol and level tabs [") + label + u']', list, body, {name});
    }
    // A level tab with no protocol, so the condition holds no typed value.
    list.setFilter(tabfilter::condition(std::nullopt, 15, literals));
    addWorkList(texts, QStringLiteral("level tab"), list, body, {});

    // Saved filter files: the samples the demo ships, and one that ends in a comment line.
    const QString todayLiteral = engine->quoted(kToday);
    // Pairs of a file name and its lines, filled from the samples and then one built here.
    QList<QPair<QString, QStringList>> files;
    const QDir samples(kSqlDir + QStringLiteral("/demo/PRep"));
    // Sorted by name, so the texts come out in the same order on every run.
    for (const QString& file : samples.entryList({QStringLiteral("*.Pro")}, QDir::Files, QDir::Name)) {
        QStringList lines;
        QString error;
        // An unreadable sample stops the whole run rather than leaving it out of the collection.
        if (!farm::readUtf8Lines(samples.filePath(file), &lines, &error))
            qFatal("%s", qPrintable(error));
        files.append({file, lines});
    }
    // A filter whose last line is a comment, with the date placeholder in both lower and upper
    // case.
    files.append(
        {QStringLiteral("comment at the end"),
         {QStringLiteral("NextLvlDate<=:sdate And PInDate<>:SDATE"), QStringLiteral("-- due by today")}});
    for (const auto& [file, lines] : files) {
        // The lines are joined into one filter text, then the placeholder becomes the engine's
        // quoted form of kToday.
        const QString filter =
            filterfiles::replaceDatePlaceholder(filterfiles::filterTextOfLines(lines), todayLiteral);
        // Only a filter that now holds the quoted day claims kToday as a value; a sample without
        // the placeholder claims none.
        const QStringList today = filter.contains(todayLiteral) ? QStringList{kToday} : QStringList{};
        list.setFilter(filter);
        addWorkList(texts, QStringLiteral("filter file ") + file, list, body, today);
        // The report generator gets the grid's columns and the filter in force.
        QList<filterfiles::ReportColumn> columns;
        // The report gets every grid column as caption and field, rebuilt the same way for each
        // file.
        for (const worklist::Column& column : worklist::columns())
            columns.append({column.caption, column.field});
        QStringList report = filterfiles::reportDefinition(columns, true, filter);
        // Lines starting with ~ are dropped; the remaining lines, joined with CRLF, form the text
        // that is checked.
        report.removeIf([](const QString& line) { return line.startsWith(u'~'); });
        texts.add(QStringLiteral("Report definition with the filter file ") + file,
                  report.join(QStringLiteral("\r\n")), today);
    }
}

// TTools is given no server connection name, only the literal style, because no connection is
// opened here.
void collectTools(Collection& texts, sqltext::TextLiterals literals)
{
    TTools tools;
    tools.setServerConnection(QString(), literals);
    texts.addForEach(QStringLiteral("TTools table test, counted"), [&](const QString& table) {
        // The existence test of each hostile table name, wrapped by countedStatement.
        return TTools::countedStatement(tools.tableExistStatement(table));
    });
    // A fixed statement with leading blanks, wrapped the same way.
    texts.add(QStringLiteral("TTools count of a column"),
              TTools::countedStatement(QStringLiteral("  select Serial From P_Work Where PCurLevel=3")));
}

void collectProtocols(Collection& texts, const Engine* engine, const QSqlDriver* driver,
                      const QSqlRecord& design)
{
    // The protocol names for the main window's tabs, with no typed value.
    texts.add(QStringLiteral("Main window protocol names"), tabfilter::protocolNamesStatement());
    // The definition window's grid reads the table with the protocol's condition as its filter.
    const QString select =
        driver->sqlStatement(QSqlDriver::SelectStatement, QStringLiteral("P_ProtocolDesign"), design, false);
    // The ODBC driver's own SELECT of the design table, followed by the protocol's condition in
    // parentheses, as the definition grid reads it.
    texts.addForEach(QStringLiteral("Protocol definition grid"), [&](const QString& name) {
        return select + QStringLiteral(" WHERE (") +
               sqltext::protocolCondition(name, engine->textLiterals()) + u')';
    });

    texts.add(QStringLiteral("LevelStore key of a level"), LevelStore::keyStatement());
    texts.add(QStringLiteral("LevelStore new level"), LevelStore::insertStatement());
    const QStringList moveDown = LevelStore::moveDownStatements();
    // Each move-down statement is its own text, numbered from 1.
    for (qsizetype i = 0; i < moveDown.size(); ++i)
        texts.add(QStringLiteral("LevelStore levels after a level moved down [%1]").arg(i + 1), moveDown.at(i));
    // A copy of the design record with sample values, so the update and delete builders see every
    // column the table has.
    QSqlRecord read = design;
    read.setValue(QStringLiteral("PDesignID"), 4);
    read.setValue(QStringLiteral("ProName"), QStringLiteral("A"));
    read.setValue(QStringLiteral("PLevel"), 2);
    read.setValue(QStringLiteral("PDays"), 9);
    read.setValue(QStringLiteral("PAct"), QStringLiteral("B"));
    // The same row with PDays and PAct set to null, for the texts written when those columns hold
    // no value.
    QSqlRecord blanks = read;
    blanks.setNull(QStringLiteral("PDays"));
    blanks.setNull(QStringLiteral("PAct"));
    for (const auto& [label, row] :
         {std::pair{QStringLiteral("values"), read}, {QStringLiteral("nulls"), blanks}}) {
        // binds is filled by the builders and never looked at; only the text goes into the
        // collection.
        QVariantList binds;
        texts.add(QStringLiteral("LevelStore level written over [") + label + u']',
                  LevelStore::updateStatement(row, &binds));
        texts.add(QStringLiteral("LevelStore level deleted [") + label + u']',
                  LevelStore::deleteStatement(row, &binds));
    }
}

void collectBarn(Collection& texts, const Engine& engine)
{
    // The create text depends on the engine; the others below are fixed.
    texts.add(QStringLiteral("BarnPeople table where missing"), BarnPeople::createStatement(engine));
    texts.add(QStringLiteral("BarnPeople insert"), BarnPeople::insertStatement());
    texts.add(QStringLiteral("BarnPeople new PIN"), BarnPeople::changeStatement());
    texts.add(QStringLiteral("BarnPeople remove"), BarnPeople::removeStatement());
    texts.add(QStringLiteral("BarnPeople hash"), BarnPeople::hashStatement());
    texts.add(QStringLiteral("BarnPeople names"), BarnPeople::namesStatement());
    // Today's barn list, built from the days around kToday in the engine's literal style; its
    // values stay empty.
    texts.add(QStringLiteral("barn today's list"),
              today::statement(duemarks::daysFrom(kToday), engine.textLiterals()));
    texts.add(QStringLiteral("barn cow history"), cowhistory::statement());
}

void collectHistory(Collection& texts, const Engine* engine)
{
    texts.add(QStringLiteral("History row"), workhistory::insertStatement());
    // The only history text that needs the engine.
    texts.add(QStringLiteral("History run number"), workhistory::nextRunStatement(engine));
    texts.add(QStringLiteral("History of a cow"), workhistory::cowStatement());
    texts.add(QStringLiteral("History of a run"), workhistory::runStatement());
    texts.add(QStringLiteral("History recent runs"), workhistory::runsStatement());
    texts.add(QStringLiteral("History last run"), workhistory::lastRunStatement());
    texts.add(QStringLiteral("History later rows"), workhistory::laterStatement());
    // An enrolment update whose condition matches the values seen, plus the next level date
    // compared through COALESCE.
    texts.add(QStringLiteral("Enrolments change over the values seen"),
              Enrolments::updateStatement({QStringLiteral("PCurLevel"), QStringLiteral("StartCurActDate")},
                                          workhistory::sameAsCondition() + QStringLiteral(" AND COALESCE(NextLvlDate, '') = ?")));
    texts.add(QStringLiteral("Undo restore"), workhistory::restoreStatement());
    // The restore of an exit is the plain restore plus the condition that no other enrolment is
    // open.
    texts.add(QStringLiteral("Undo restore of an exit"),
              workhistory::restoreStatement() + QStringLiteral(" AND ") + workhistory::noOtherOpenCondition());
    texts.add(QStringLiteral("Undo remove"), workhistory::removeStatement());
    texts.add(QStringLiteral("Undo return"), workhistory::returnStatement() + QStringLiteral(" AND ") + workhistory::noOtherOpenCondition());
    // The keyed insert in both forms, with the keys let in and with them kept out.
    texts.add(QStringLiteral("Undo return, keys let in"), engine->keyedInsertStatement(true));
    texts.add(QStringLiteral("Undo return, keys kept out"), engine->keyedInsertStatement(false));
}

void collectScorecard(Collection& texts)
{
    texts.add(QStringLiteral("Scorecard design"), scorecard::designStatement());
    texts.add(QStringLiteral("Scorecard steps done"), scorecard::stepsStatement());
    texts.add(QStringLiteral("Scorecard steps not done"), scorecard::openStatement());
    texts.add(QStringLiteral("Scorecard enrolments ended"), scorecard::endedStatement());
    texts.add(QStringLiteral("Scorecard exits undone"), scorecard::undoneExitsStatement());
    texts.add(QStringLiteral("Scorecard people"), scorecard::peopleStatement());
    // A key list with a repeated 12 and a six-digit key, placed after a WHERE over the work-list
    // view.
    texts.add(QStringLiteral("Scorecard enrolments of a number in the work list"),
              QStringLiteral("SELECT ProID FROM P_vWork WHERE ") + scorecard::keysCondition({12, 7, 12, 400000}));
}

void collectDataModule(Collection& texts, const Engine& engine)
{
    // The data module's default text for the general query.
    texts.add(QStringLiteral("TDm general query's first text"), TDm::defaultAskCh(engine));
    texts.add(QStringLiteral("Customer register names"), registerNamesStatement());
    // Each hostile customer name through the register entry builder.
    texts.addForEach(QStringLiteral("Customer register entry"),
                     [&](const QString& customer) { return registerEntryStatement(engine, customer); });
}

} // namespace

int main(int argc, char** argv)
{
    // The application object comes first, because Qt finds the SQL drivers as plugins through it.
    QCoreApplication app(argc, argv);
    QTextStream err(stderr);
    // Anything other than exactly one argument prints the usage and exits with 2.
    if (argc != 2) {
        err << "usage: tsql_texts <output.json>\n";
        return 2;
    }
    // A server name gives the engine for a server, which main then checks below.
    const std::unique_ptr<Engine> engine = Engine::forServer(QStringLiteral("FARMSERVER"));
    // Only the engine that writes national literals is SQL Server's; any other would collect texts
    // of another dialect, so the run stops with 1.
    if (engine->textLiterals() != sqltext::TextLiterals::National) {
        err << "tsql_texts: the engine for a server name is not SQL Server's\n";
        return 1;
    }
    // The SQLite farm must be up before any section runs, since two sections take their columns
    // from it.
    const FarmColumns farmColumns;
    QString error;
    if (!farmColumns.ok(&error)) {
        err << "tsql_texts: the farm's columns could not be read: " << error << '\n';
        return 1;
    }
    // SQL Server's driver, unconnected: it writes names and Qt's own statements as it would
    // against the server.
    const QSqlDatabase odbc =
        QSqlDatabase::addDatabase(QStringLiteral("QODBC"), QStringLiteral("tsql-texts"));
    // addDatabase gives an invalid handle when the QODBC plugin cannot be loaded; the message
    // names the package that carries it.
    if (!odbc.isValid()) {
        err << "tsql_texts: Qt's ODBC driver is missing (libqt6sql6-odbc)\n";
        return 1;
    }
    // The connection is never opened; the driver is used only to write names and its own SELECT.
    const QSqlDriver* driver = odbc.driver();

    // The sections run in this order, which is also the order of the texts in the output.
    Collection texts;
    collectEnrolments(texts, engine.get());
    collectWorkList(texts, engine.get(), driver, farmColumns.record(QStringLiteral("P_vWork")));
    collectTools(texts, engine->textLiterals());
    collectProtocols(texts, engine.get(), driver, farmColumns.record(QStringLiteral("P_ProtocolDesign")));
    collectDataModule(texts, *engine);
    collectBarn(texts, *engine);
    collectHistory(texts, engine.get());
    collectScorecard(texts);

    // The path is decoded from the local 8-bit encoding; a failed write exits with 1 and QFile's
    // message.
    if (!texts.write(QString::fromLocal8Bit(argv[1]), &error)) {
        err << "tsql_texts: " << argv[1] << ": " << error << '\n';
        return 1;
    }
    // The total count of texts, printed only after the file is written.
    QTextStream(stdout) << "tsql_texts: " << texts.size() << " texts\n";
    return 0;
}
