#include "barn/TodayList.h"

#include <QSqlError>
#include <QSqlQuery>

namespace today {

QString statement(const duemarks::Days& days, sqltext::TextLiterals literals)
{
    return QStringLiteral("SELECT BCode, PNextAct, Body, ProName, PCurLevel, NextLvlDate FROM P_vWork WHERE ") +
           duemarks::countedRows(days, literals) + QStringLiteral(" ORDER BY BCode, PNextAct, NextLvlDate, Body");
}

bool read(const QSqlDatabase& db, sqltext::TextLiterals literals, const duemarks::Days& days, List* list,
          QString* error)
{
    *list = List();
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.exec(statement(days, literals))) {
        *error = query.lastError().text();
        return false;
    }
    while (query.next()) {
        const QString section = query.value(0).toString().trimmed();
        const QString action = query.value(1).toString().trimmed();
        Row row{query.value(2).toString(), query.value(3).toString(), query.value(4).toInt(),
                query.value(5).toString().trimmed(), duemarks::Mark::None};
        row.mark = duemarks::markOf(row.dueDate, QString(), days);
        for (int i = 0; i < 3; ++i)
            if (duemarks::kCounted[i] == row.mark)
                ++list->counts[i];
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
