#pragma once

#include <QString>
#include <QStringList>

namespace testsupport {

// A farm for the enrolment tests, on a FarmFolder's file made without the sample protocols:
//   the protocol "T": levels 1 to 4, days 0, 2, 5 and 9, actions a1, a2, a3 and "end";
//   600 closed level-1 enrolments of the first 30 cows, and one open level-1 enrolment for each
//   of the next 30 (in the middle of the key order);
//   six cows that the entry rules tell apart: body 00012 a heifer (serial 900001), 123456 a
//   freemartin (900002), 00077 a male (900003), 00088 gone from the herd (900004), 00099
//   without a sex (900005), 00066 a cow whose sex is padded with blanks (900006).
struct EnrolmentFarm
{
    static constexpr int kClosed = 600;
    static constexpr int kOpenCows = 30;
    QStringList serials; // every cow, in serial order
    QStringList bodies;  // their body numbers
};

bool prepareEnrolmentFarm(const QString& farmFile, EnrolmentFarm* farm, QString* error);

} // namespace testsupport
