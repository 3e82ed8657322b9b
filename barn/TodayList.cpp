/*
 * Builds and runs the SQL for the barn's due work over the P_vWork view, taking the row filter and
 * the three count columns from duemarks. sectionsStatement groups those counts by BCode, and
 * readSections sums them per trimmed section and overall. read walks the ordered rows of one
 * section or of all, starting a new group whenever the section or the action changes. Each row's
 * mark is computed from its due date, and the row is counted under that mark.
 */
#include "barn/TodayList.h"

#include <QSqlError>
#include <QSqlQuery>

namespace today {

QString statement(const duemarks::Days& days, sqltext::TextLiterals literals, bool oneSection)
{
    // The section condition trims BCode and maps NULL to empty text, so binding an empty text
    // selects cows with no section. The ORDER BY keeps the rows of each section and action next to
    // each other, which read's grouping needs.
    return QStringLiteral("SELECT BCode, PNextAct, Body, ProName, PCurLevel, NextLvlDate FROM P_vWork WHERE ") +
           duemarks::countedRows(days, literals) +
           (oneSection ? QStringLiteral(" AND COALESCE(RTRIM(LTRIM(BCode)), '') = ?") : QString()) +
           QStringLiteral(" ORDER BY BCode, PNextAct, NextLvlDate, Body");
}

QString sectionsStatement(const duemarks::Days& days, sqltext::TextLiterals literals)
{
    return QStringLiteral("SELECT BCode, ") + duemarks::countColumns(days, literals) +
           QStringLiteral(" FROM P_vWork WHERE ") + duemarks::countedRows(days, literals) +
           QStringLiteral(" GROUP BY BCode ORDER BY BCode");
}

bool readSections(const QSqlDatabase& db, sqltext::TextLiterals literals, const duemarks::Days& days,
                  Sections* sections, QString* error)
{
    *sections = Sections();
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.exec(sectionsStatement(days, literals))) {
        *error = query.lastError().text();
        return false;
    }
    while (query.next()) {
        const QString name = query.value(0).toString().trimmed();
        // Codes that differ only by blanks are one section.
        if (sections->sections.isEmpty() || sections->sections.last().section != name)
            sections->sections.append({name, {0, 0, 0}});
        // Value columns 1 to 3 follow the order of duemarks::countColumns; each count is added
        // both to the section and to the overall totals.
        for (int i = 0; i < 3; ++i) {
            const int count = query.value(1 + i).toInt();
            sections->sections.last().counts[i] += count;
            sections->counts[i] += count;
        }
    }
    // Checked after the loop because next() also returns false when a fetch fails, not only at the
    // end of the rows.
    if (query.lastError().isValid()) {
        *error = query.lastError().text();
        return false;
    }
    // Sections whose three counts are all zero are dropped; the overall totals are unchanged by
    // this, since those sections added nothing.
    sections->sections.removeIf([](const Section& s) { return s.total() == 0; });
    return true;
}

bool read(const QSqlDatabase& db, sqltext::TextLiterals literals, const duemarks::Days& days, List* list,
          QString* error, const QString* section)
{
    *list = List();
    QSqlQuery query(db);
    query.setForwardOnly(true);
    bool ran = false;
    // Only the one-section form is prepared, because it has a value to bind; the other form
    // executes its text directly.
    if (section) {
        query.prepare(statement(days, literals, true));
        query.addBindValue(*section);
        ran = query.exec();
    } else {
        ran = query.exec(statement(days, literals));
    }
    if (!ran) {
        *error = query.lastError().text();
        return false;
    }
    while (query.next()) {
        const QString section = query.value(0).toString().trimmed();
        const QString action = query.value(1).toString().trimmed();
        Row row{query.value(2).toString(), query.value(3).toString(), query.value(4).toInt(),
                query.value(5).toString().trimmed(), duemarks::Mark::None};
        // The mark is computed again from the trimmed due date. A row whose mark is none of
        // kCounted adds to no count but is still listed.
        row.mark = duemarks::markOf(row.dueDate, QString(), days);
        for (int i = 0; i < 3; ++i)
            if (duemarks::kCounted[i] == row.mark)
                ++list->counts[i];
        // A row joins the last group only when both its section and its action match. Groups
        // therefore rely on the statement's ORDER BY.
        if (list->groups.isEmpty() || list->groups.last().section != section || list->groups.last().action != action)
            list->groups.append({section, action, {}});
        list->groups.last().rows.append(row);
    }
    if (query.lastError().isValid()) {
        *error = query.lastError().text();
        return false;
    }
    return true;
}

} // namespace today
