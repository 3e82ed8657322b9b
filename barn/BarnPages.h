#pragma once

#include "barn/CowHistory.h"
#include "barn/TodayList.h"
#include "data/Enrolments.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// The barn's pages: right-to-left Persian HTML made for a phone's width, with big targets, no
// script and no outside file. Every value is escaped by escaped(), the one place that does it,
// which also drops the controls that reorder a line; every farm text in the page's text is
// isolated (<bdi>), so that a body number or a name in the other direction keeps its place.
namespace barnpages {

using Fields = QList<QPair<QString, QString>>; // a form's hidden fields

// The text made safe for HTML text and quoted attribute values.
QString escaped(const QString& text);
// A farm's text in the page's text: escaped and isolated from what stands around it.
QString isolated(const QString& text);
// The page's one style sheet, and its hash for the Content-Security-Policy.
QString styleSheet();
QByteArray styleHash();

QString signIn(const QByteArray& csrf, const QString& message);
// The first screen: the counts, and the barn sections with theirs, each opening its page.
QString today(const QString& person, const QByteArray& csrf, const today::Sections& sections, const QString& notice);
// A section's page: its cows, by the action due.
QString section(const QString& person, const QByteArray& csrf, const QString& section, const today::List& list);
// The path of a section's page ("-" for the cows without a section), and the section of a path's part.
QString sectionPath(const QString& section);
QString sectionOfPath(const QString& part);

// A cow's page.
struct Cow
{
    QString body;
    Enrolment open;          // proId 0: the cow has no open enrolment
    QString nextDate;        // the day the next level falls due
    QList<cowhistory::Entry> history;
    QStringList reasons;     // the exit reasons
};
QString cow(const QString& person, const QByteArray& csrf, const Cow& cow, const QString& notice);

// The question that the desktop asks before an early advance, with its yes (the same form
// again, confirmed) and no (back to the cow).
QString confirm(const QString& person, const QByteArray& csrf, const QString& question, const QString& action,
                const Fields& fields, const QString& back);
// A message with a way back.
QString message(const QString& person, const QByteArray& csrf, const QString& title, const QString& text,
                const QString& back);

// The path of a cow's page, the body escaped for a URL.
QString cowPath(const QString& body);

} // namespace barnpages
