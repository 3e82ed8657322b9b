/*
 * Builds a protocol scorecard from the database. The first part times each step whose next level
 * fell due in the query period against the day it was done. The second part adds open works that
 * are overdue. The third part adds per-protocol outcomes of works ended in the period. read()
 * resets the card, checks today's date, then runs readDesign, readSteps and readOutcomes in that
 * order, and stops at the first failure with the error text. Date texts become day numbers through
 * one shared Days cache. Lines accumulates timing by protocol and level, by person and in total,
 * and fill copies these into the card once every reader has succeeded.
 */
#include "report/Scorecard.h"

#include "calendar/SolarDate.h"

#include <QHash>
#include <QMap>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <optional>

namespace scorecard {

namespace {

// The words of an insemination as the farm's protocols name the step.
const QString kInsemination = QStringLiteral("تلقيح");

// The change of the row h taken back by an undo that no later undo put back.
const QString kUndone = QStringLiteral(
    "EXISTS (SELECT 1 FROM P_WorkHistory u WHERE u.ProID = h.ProID AND u.UndoOf = h.RunID "
    "AND NOT EXISTS (SELECT 1 FROM P_WorkHistory r WHERE r.ProID = u.ProID AND r.UndoOf = u.RunID))");

// Day numbers of date texts; a farm's dates repeat, so each text is read once.
class Days
{
public:
    // Unreadable texts are cached as nullopt, so they are parsed only once as well. The cache key
    // is the raw text, while the parse uses the trimmed text.
    std::optional<qint64> of(const QString& text)
    {
        const auto found = m_known.constFind(text);
        if (found != m_known.constEnd())
            return found.value();
        const std::optional<qint64> day = solar::dayNumber(text.trimmed());
        m_known.insert(text, day);
        return day;
    }

private:
    QHash<QString, std::optional<qint64>> m_known;
};

// One design row: the level's day count from the protocol start and its action text.
struct Level
{
    int days = 0;
    QString action;
};

// The design: each protocol's levels by number.
using Design = QMap<QString, QMap<int, Level>>;

// Always returns false, so that callers can write return fail(...).
bool fail(const QSqlQuery& query, QString* error)
{
    if (error)
        *error = query.lastError().text();
    return false;
}

// Values are bound positionally, in list order. The result is true only when both prepare and exec
// succeed; otherwise error holds the query's error text.
bool run(QSqlQuery& query, const QString& statement, const QVariantList& bound, QString* error)
{
    query.setForwardOnly(true);
    if (!query.prepare(statement))
        return fail(query, error);
    for (const QVariant& value : bound)
        query.addBindValue(value);
    return query.exec() || fail(query, error);
}

// Every key counts as due, then falls into exactly one class by its delay. nullopt means not done,
// 0 means on the day, a negative delay means early, and a positive delay means late. For example,
// a delay of 3 counts as late, adds 3 to lateDays and raises mostLate to at least 3.
void count(Timing& timing, qint64 key, std::optional<qint64> delay)
{
    timing.due.add(key);
    if (!delay) {
        timing.notDone.add(key);
    } else if (*delay == 0) {
        timing.onDay.add(key);
    } else if (*delay < 0) {
        timing.early.add(key);
    } else {
        timing.late.add(key);
        timing.lateDays += *delay;
        timing.mostLate = std::max(timing.mostLate, int(*delay));
    }
}

// The lines of one step: the protocol's, the level's, the person's, the whole card's.
class Lines
{
public:
    void add(const QString& protocol, int level, const QString& action, const QString& person, qint64 key,
             std::optional<qint64> delay)
    {
        // Key 0 holds the protocol's whole line. Because QMap keeps its keys in order, fill copies
        // it ahead of any level numbered above zero.
        LevelLine& whole = m_levels[protocol][0];
        whole.protocol = protocol;
        count(whole.timing, key, delay);
        LevelLine& line = m_levels[protocol][level];
        line.protocol = protocol;
        line.level = level;
        // The first action seen for a level is the one kept.
        if (line.action.isEmpty())
            line.action = action;
        count(line.timing, key, delay);
        // Steps that were not done carry no delay and are never counted for a person.
        if (delay) {
            PersonLine& who = m_people[person];
            who.person = person;
            count(who.timing, key, delay);
        }
        count(m_total, key, delay);
    }

    void fill(Card* card) const
    {
        // Lines come out by protocol name, then by level number ascending; people come out ordered
        // by name.
        for (const auto& levels : m_levels)
            for (const LevelLine& line : levels)
                card->levels.append(line);
        for (const PersonLine& line : m_people)
            card->people.append(line);
        card->total = m_total;
    }

private:
    QMap<QString, QMap<int, LevelLine>> m_levels;
    QMap<QString, PersonLine> m_people;
    Timing m_total;
};

bool readDesign(const QSqlDatabase& db, Design* design, QString* error)
{
    QSqlQuery query(db);
    if (!run(query, designStatement(), {}, error))
        return false;
    while (query.next())
        (*design)[query.value(0).toString()][query.value(1).toInt()] = {query.value(2).toInt(), query.value(3).toString()};
    return true;
}

// The design's day of the level after this one less its own: how far the next level falls due
// after the level's start. None where the design lacks either level (no date was due then).
std::optional<int> gap(const Design& design, const QString& protocol, int level)
{
    // Example: level 1 on day 0 and level 2 on day 7 give gap(1) = 7. Level 2 with no level 3
    // gives nullopt.
    const auto levels = design.constFind(protocol);
    if (levels == design.constEnd())
        return std::nullopt;
    const auto own = levels->constFind(level);
    const auto next = levels->constFind(level + 1);
    if (own == levels->constEnd() || next == levels->constEnd())
        return std::nullopt;
    return next->days - own->days;
}

// The design's action is preferred; the recorded text is used when the design has no such level or
// its action is empty.
QString actionOf(const Design& design, const QString& protocol, int level, const QString& recorded)
{
    const QString action = design.value(protocol).value(level).action;
    return action.isEmpty() ? recorded : action;
}

bool readSteps(const QSqlDatabase& db, const Query& q, const Design& design, Days& days, Lines& lines,
               QString* error)
{
    const std::optional<qint64> from = days.of(q.from);
    const std::optional<qint64> to = days.of(q.to);
    if (!from || !to) {
        if (error)
            *error = QStringLiteral("no period");
        return false;
    }
    // A step's level started at most the longest gap of the design before its due day.
    int longest = 0;
    // shortest starts at 0, so only negative gaps can lower it. The start dates read therefore run
    // from from − longest to to − shortest.
    int shortest = 0;
    for (auto p = design.constBegin(); p != design.constEnd(); ++p)
        for (auto it = p->constBegin(); it != p->constEnd(); ++it)
            if (const std::optional<int> g = gap(design, p.key(), it.key())) {
                longest = std::max(longest, *g);
                shortest = std::min(shortest, *g);
            }
    QSqlQuery query(db);
    // Example: from day 100, to day 130, longest 14, shortest 0. Start dates from day 86 to day
    // 130 are read, and each row's due day is then checked against days 100 to 130.
    if (!run(query, stepsStatement(), {solar::fromDayNumber(*from - longest), solar::fromDayNumber(*to - shortest)}, error))
        return false;
    while (query.next()) {
        // Columns follow stepsStatement: 0 key, 1 old protocol, 2 old level, 3 old start, 4 day
        // done, 5 user, 6 old next action.
        const QString protocol = query.value(1).toString();
        if (!q.takesProtocol(protocol))
            continue;
        const QString person = query.value(5).toString();
        if (!q.takesPerson(person))
            continue;
        const int level = query.value(2).toInt();
        const std::optional<int> g = gap(design, protocol, level);
        const std::optional<qint64> start = days.of(query.value(3).toString());
        const std::optional<qint64> done = days.of(query.value(4).toString());
        // A row is skipped when its level has no gap in the design or when either of its dates
        // cannot be read.
        if (!g || !start || !done)
            continue;
        // Example: start 100, gap 7, done 109. The due day is 107 and the delay is 2, which counts
        // as late.
        const qint64 due = *start + *g;
        if (due < *from || due > *to)
            continue;
        // The step is counted under the level it reached, one above the old level, with that
        // level's action.
        lines.add(protocol, level + 1, actionOf(design, protocol, level + 1, query.value(6).toString()), person,
                  query.value(0).toLongLong(), *done - due);
    }
    // next() also returns false on an error, so the error is checked once the loop has ended.
    if (query.lastError().isValid())
        return fail(query, error);
    if (!q.person.isEmpty())
        return true; // a step not done is nobody's
    // Open works are counted only up to yesterday, so a level due today is not yet counted as not
    // done. read() has already checked that today is readable.
    const QString lastDay = std::min(q.to, solar::fromDayNumber(*days.of(q.today) - 1));
    if (!run(query, openStatement(), {q.from, lastDay}, error))
        return false;
    while (query.next()) {
        const QString protocol = query.value(1).toString();
        if (!q.takesProtocol(protocol))
            continue;
        // PCurLevel + 1 is the level that is due next; open works are counted under it, with no
        // person.
        const int level = query.value(2).toInt() + 1;
        lines.add(protocol, level, actionOf(design, protocol, level, query.value(4).toString()), QString(),
                  query.value(0).toLongLong(), std::nullopt);
    }
    return !query.lastError().isValid() || fail(query, error);
}

bool readOutcomes(const QSqlDatabase& db, const Query& q, const Design& design, Days& days, QList<OutcomeLine>* lines,
                  QString* error)
{
    // Per protocol: its outcome line, the stay days for the median, and the counts by exit reason.
    QMap<QString, OutcomeLine> outcomes;
    QMap<QString, QList<int>> stays;
    QMap<QString, QMap<QString, Reason>> reasons;
    QSqlQuery query(db);
    if (!run(query, endedStatement(), {q.from, q.to}, error))
        return false;
    while (query.next()) {
        const QString protocol = query.value(1).toString();
        if (!q.takesProtocol(protocol))
            continue;
        const qint64 key = query.value(0).toLongLong();
        OutcomeLine& line = outcomes[protocol];
        line.protocol = protocol;
        line.ended.add(key);
        bool known = false;
        // A stay counts only when DisIn is not null and reads as a whole number.
        const int stay = query.value(4).toInt(&known);
        if (known && !query.value(4).isNull())
            stays[protocol].append(stay);
        // Reasons are trimmed, so reasons that are blank or empty all fall under the empty reason.
        const QString reason = query.value(5).toString().trimmed();
        Reason& r = reasons[protocol][reason];
        r.reason = reason;
        r.count.add(key);
        // The suite keeps the cow's latest pregnancy insemination only: it counts when it falls
        // between the entry and the days of the rule after the exit.
        const std::optional<qint64> in = days.of(query.value(2).toString());
        const std::optional<qint64> out = days.of(query.value(3).toString());
        const std::optional<qint64> conceived = days.of(query.value(6).toString());
        // Example: entry 200, exit 230, conceptionDays 60. A pregnancy insemination dated from day
        // 200 to day 290 counts as pregnant.
        if (in && out && conceived && *conceived >= *in && *conceived <= *out + q.conceptionDays)
            line.pregnant.add(key);
    }
    if (query.lastError().isValid())
        return fail(query, error);
    // Exits that an undo took back are counted as undone. Such a row can start a line for a
    // protocol that has no ended works.
    if (!run(query, undoneExitsStatement(), {q.from, q.to}, error))
        return false;
    while (query.next()) {
        const QString protocol = query.value(1).toString();
        if (!q.takesProtocol(protocol))
            continue;
        OutcomeLine& line = outcomes[protocol];
        line.protocol = protocol;
        line.undone.add(query.value(0).toLongLong());
    }
    if (query.lastError().isValid())
        return fail(query, error);
    for (OutcomeLine& line : outcomes) {
        QList<int>& s = stays[line.protocol];
        if (!s.isEmpty()) {
            std::sort(s.begin(), s.end());
            const qsizetype half = s.size() / 2;
            // An odd count takes the middle value. An even count takes the mean of the two middle
            // values: [3,5,8,10] gives half 2, so (5+8)/2 = 6.5.
            line.medianDays = s.size() % 2 ? s.at(half) : (s.at(half - 1) + s.at(half)) / 2.0;
        }
        for (const Reason& r : reasons.value(line.protocol))
            line.reasons.append(r);
        // Most frequent reasons come first. The stable sort keeps the QMap's name order among
        // reasons with equal counts.
        std::stable_sort(line.reasons.begin(), line.reasons.end(),
                         [](const Reason& a, const Reason& b) { return a.count.n > b.count.n; });
        // A protocol counts as inseminating if any level of its design has an insemination action.
        // Otherwise its pregnant count is cleared to an empty Count.
        for (const Level& level : design.value(line.protocol))
            line.insemination = line.insemination || isInsemination(level.action);
        if (!line.insemination)
            line.pregnant = Count();
        lines->append(line);
    }
    return true;
}

} // namespace

// Protocol names from both the level lines and the outcome lines, each name listed once, sorted.
QStringList Card::protocols() const
{
    QStringList names;
    for (const LevelLine& line : levels)
        if (!names.contains(line.protocol))
            names.append(line.protocol);
    for (const OutcomeLine& line : outcomes)
        if (!names.contains(line.protocol))
            names.append(line.protocol);
    std::sort(names.begin(), names.end());
    return names;
}

// Protocols are sorted after they are read. People are kept in the statement's order, with blank
// names dropped.
bool choices(const QSqlDatabase& db, QStringList* protocols, QStringList* people, QString* error)
{
    QSqlQuery query(db);
    if (!run(query, QStringLiteral("Select DisTinct ProName From [P_ProtocolDesign]"), {}, error))
        return false;
    protocols->clear();
    while (query.next())
        protocols->append(query.value(0).toString());
    if (!run(query, peopleStatement(), {}, error))
        return false;
    people->clear();
    while (query.next())
        if (!query.value(0).toString().trimmed().isEmpty())
            people->append(query.value(0).toString());
    std::sort(protocols->begin(), protocols->end());
    return !query.lastError().isValid() || fail(query, error);
}

// If any reader fails, the card holds only the query: levels, people and total are filled in only
// after all three readers succeed.
bool read(const QSqlDatabase& db, const Query& query, Card* card, QString* error)
{
    *card = Card();
    card->query = query;
    Design design;
    Days days;
    Lines lines;
    // Today must be readable, because readSteps dereferences its day number.
    if (!days.of(query.today)) {
        if (error)
            *error = QStringLiteral("no date for today");
        return false;
    }
    if (!readDesign(db, &design, error) || !readSteps(db, query, design, days, lines, error) ||
        !readOutcomes(db, query, design, days, &card->outcomes, error))
        return false;
    lines.fill(card);
    return true;
}

// %1 stands for the given number of days after the exit.
QString conceptionRule(int days)
{
    return QStringLiteral("آبستني: دامي كه تاريخ تلقيح آبستني آن (آخرين تلقيح منجر به آبستني كه سيستم نگه مي دارد) "
                          "از شروع پروتكل تا %1 روز پس از خروج باشد")
        .arg(days);
}

// A substring match, so any action that contains the word counts as an insemination.
bool isInsemination(const QString& action)
{
    return action.contains(kInsemination);
}

QString designStatement()
{
    return QStringLiteral("SELECT ProName, PLevel, PDays, PAct FROM P_ProtocolDesign");
}

// Only Advance and Change steps that moved up exactly one level are read. They are bound by their
// old start date, and steps taken back by a standing undo are excluded.
QString stepsStatement()
{
    // The day done is the level's start as the step wrote it, or as the latest correction of
    // that level's start put it.
    return QStringLiteral("SELECT h.ProID, h.OldProName, h.OldPCurLevel, h.OldStartCurActDate, "
                          "COALESCE((SELECT c.NewStartCurActDate FROM P_WorkHistory c WHERE c.HistID = "
                          "(SELECT MAX(x.HistID) FROM P_WorkHistory x WHERE x.ProID = h.ProID AND x.Kind = 'Correct' "
                          "AND x.HistID > h.HistID AND x.NewPCurLevel = h.NewPCurLevel)), h.NewStartCurActDate), "
                          "h.UserName, h.OldPNextAct FROM P_WorkHistory h "
                          "WHERE h.Kind IN ('Advance', 'Change') AND h.NewPCurLevel = h.OldPCurLevel + 1 "
                          "AND h.OldStartCurActDate >= ? AND h.OldStartCurActDate <= ? AND NOT ") +
           kUndone;
}

// Works with no exit date (null or only blanks) whose next level falls due within the bounds.
// Columns: key, protocol, level, due date, next action.
QString openStatement()
{
    return QStringLiteral("SELECT ProID, ProName, PCurLevel, NextLvlDate, PNextAct FROM P_Work "
                          "WHERE (POutDate IS NULL OR LTrim(RTrim(POutDate)) = '') "
                          "AND NextLvlDate >= ? AND NextLvlDate <= ?");
}

// Works that ended within the bounds. Columns: key, protocol, entry, exit, stay days, reason,
// pregnancy insemination date.
QString endedStatement()
{
    return QStringLiteral("SELECT ProID, ProName, PInDate, POutDate, DisIn, POutResone, DateTalghih FROM P_vWork "
                          "WHERE POutDate >= ? AND POutDate <= ?");
}

// Exits or changes that set an exit date within the bounds on a work that had none, and that a
// standing undo took back.
QString undoneExitsStatement()
{
    return QStringLiteral("SELECT h.ProID, h.NewProName FROM P_WorkHistory h "
                          "WHERE h.Kind IN ('Exit', 'Change') AND h.NewPOutDate >= ? AND h.NewPOutDate <= ? "
                          "AND (h.OldPOutDate IS NULL OR LTrim(RTrim(h.OldPOutDate)) = '') AND ") +
           kUndone;
}

QString peopleStatement()
{
    return QStringLiteral("SELECT DISTINCT UserName FROM P_WorkHistory ORDER BY UserName");
}

// Duplicate keys are dropped, and an empty list gives In (0) rather than empty parentheses. For
// example, {5,3,5} gives "ProID In (5,3)".
QString keysCondition(const QList<qint64>& keys)
{
    QStringList numbers;
    numbers.reserve(keys.size());
    for (const qint64 key : keys)
        numbers.append(QString::number(key));
    numbers.removeDuplicates();
    return QStringLiteral("ProID In (") + (numbers.isEmpty() ? QStringLiteral("0") : numbers.join(u',')) + u')';
}

} // namespace scorecard
