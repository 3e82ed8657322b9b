/*
 * Fills a fresh farm file with the protocol, cows and enrolments that the enrolment tests count
 * on, using a short-lived SQLite connection of its own. prepareEnrolmentFarm opens that connection
 * under a fixed name and hands it to fill, then closes and removes it. fill runs every statement
 * in one transaction and records each cow's serial and body, in serial order, into the
 * EnrolmentFarm. It then picks cows for the enrolments by their position in those lists.
 */
#include "tests/EnrolmentFarm.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace testsupport {

namespace {

bool fill(QSqlDatabase setup, EnrolmentFarm* farm)
{
    QSqlQuery query(setup);
    // Each step short-circuits on the one before, so a failed statement skips the rest and nothing
    // is committed.
    bool ok = setup.transaction() &&
              query.exec(QStringLiteral("INSERT INTO P_ProtocolDesign (ProName, PLevel, PDays, PAct) VALUES "
                                        "('T', 1, 0, 'a1'), ('T', 2, 2, 'a2'), ('T', 3, 5, 'a3'), "
                                        "('T', 4, 9, 'end')")) &&
              // The herd's own cows keep other numbers than the six.
              query.exec(QStringLiteral("UPDATE Main SET Body = '4' || substr(Body, 2) WHERE Body IN "
                                        "('00012', '00077', '00088', '00099', '00066', '123456')")) &&
              query.exec(QStringLiteral(
                  "INSERT INTO Main (Serial, Body, Existcode, Sex, MilkPeriod) VALUES "
                  "('900001', '00012', 0, 'ماده', 0), ('900002', '123456', 1, 'فري مارتين ماده', 0), "
                  "('900003', '00077', 0, 'نر', 2), ('900004', '00088', 2, 'ماده', 3), "
                  "('900005', '00099', 0, '', 1), ('900006', '00066', 0, 'ماده  ', 4)")) &&
              query.exec(QStringLiteral("SELECT Serial, Body FROM Main ORDER BY Serial"));
    // The lists are filled by position in serial order; the enrolments below pick their cows by
    // these indexes.
    while (ok && query.next()) {
        farm->serials.append(query.value(0).toString());
        farm->bodies.append(query.value(1).toString());
    }
    // At least 60 cows are needed: 30 for the closed enrolments and 30 for the open ones.
    ok = ok && farm->serials.size() >= 60 &&
         query.prepare(QStringLiteral(
             "INSERT INTO P_Work (ProName, Serial, PCurLevel, PInDate, StartCurActDate, PLastAct, PNextAct, "
             "NextLvlDays, POutDate, POutResone) VALUES ('T', ?, 1, '1405/09/01', '1405/09/01', 'a1', "
             "'a2', '0', ?, ?)"));
    constexpr int closed = EnrolmentFarm::kClosed;
    for (int i = 0; ok && i < closed + EnrolmentFarm::kOpenCows; ++i) {
        // With 600 closed and 30 open, i from 300 to 329 is open and uses cows 30 to 59 (i = 300
        // gives cow 30). Every other i uses cow i % 30, so i = 599 gives cow 29, and the open rows
        // fall in the middle of the insertion order.
        const bool open = i >= closed / 2 && i < closed / 2 + EnrolmentFarm::kOpenCows;
        const int cow = open ? 30 + (i - closed / 2) : i % 30;
        query.addBindValue(farm->serials.at(cow));
        // Open enrolments bind a null QString for the out date and the out reason.
        query.addBindValue(open ? QString() : QStringLiteral("1405/01/01"));
        query.addBindValue(open ? QString() : QStringLiteral("done"));
        ok = query.exec();
    }
    // The statement's own error goes to the log; the caller's error text comes from the
    // connection.
    if (!ok)
        qWarning("%s", qPrintable(query.lastError().text()));
    // The transaction is committed only when every insert succeeded.
    return ok && setup.commit();
}

} // namespace

bool prepareEnrolmentFarm(const QString& farmFile, EnrolmentFarm* farm, QString* error)
{
    *farm = EnrolmentFarm();
    const QString name = QStringLiteral("enrolment-farm");
    bool ok = false;
    {
        // The handle lives in this block so that it is destroyed before removeDatabase below,
        // which needs no copy of the connection still in use.
        QSqlDatabase setup = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        setup.setDatabaseName(farmFile);
        ok = setup.open() && fill(setup, farm);
        // The error is written only when the caller passed somewhere to put it.
        if (!ok && error)
            *error = setup.lastError().text();
        setup.close();
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

} // namespace testsupport
