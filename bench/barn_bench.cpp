// The barn's list on the benchmark farm (20,000 cows, 100,000 enrolments): today's first screen
// as a signed-in phone gets it (the counts by barn section read and written as HTML by the
// site), against the raw SQLite engine (C API) running the first screen's statement on the same
// file and reading every column; and a section's page, against its statement. The farm is copied
// first: the barn makes its people's table in the farm it serves.
//
//   bench_barn FARMFILE

#include "barn/BarnFarm.h"
#include "barn/BarnPeople.h"
#include "barn/BarnSite.h"
#include "barn/TodayList.h"
#include "bench/BenchSupport.h"
#include "calendar/Clock.h"
#include "calendar/SolarDate.h"
#include "data/ConnectionSettings.h"
#include "data/Engine.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString farmFile = bench::farmArgument(argc, argv, QStringLiteral("bench_barn"));
    if (farmFile.isEmpty())
        return 2;
    QTextStream out(stdout);
    QTemporaryDir folder;
    const QString copy = folder.filePath(QStringLiteral("farm.db"));
    QString error;
    if (!QFile::copy(farmFile, copy) ||
        !connsettings::writeScrambledFile(folder.filePath(QStringLiteral("WTimes.DLL")),
                                          ConnectionValues::sqliteFile(QStringLiteral("farm.db")), &error)) {
        QTextStream(stderr) << "bench_barn: no copy of the farm in " << folder.path() << ' ' << error << '\n';
        return 1;
    }
    qputenv("VETRILO_TRACE_DIR", folder.filePath(QStringLiteral("trace")).toLocal8Bit());
    appclock::setToday(QDate(2026, 12, 11)); // the day the farm was made for
    BarnFarm farm;
    if (!farm.open(folder.path(), &error) || !farm.people().add(QStringLiteral("bench"), QStringLiteral("1234"), &error)) {
        QTextStream(stderr) << "bench_barn: " << error << '\n';
        return 1;
    }
    BarnSite site(farm.db(), farm.engine(), farm.enrolments(), farm.people());
    BarnRequest request;
    request.method = BarnRequest::Method::Get;
    request.path = QStringLiteral("/");
    request.address = QStringLiteral("127.0.0.1");
    const BarnResponse signIn = site.respond(request);
    QByteArray token;
    for (const auto& [name, value] : signIn.headers)
        if (name == "Set-Cookie")
            token = BarnSite::cookie(value.left(value.indexOf(';')), "barn_signin");
    request.method = BarnRequest::Method::Post;
    request.path = QStringLiteral("/login");
    request.cookieHeader = "barn_signin=" + token;
    request.body = "csrf=" + token + "&name=bench&pin=1234";
    request.contentType = "application/x-www-form-urlencoded";
    const BarnResponse session = site.respond(request);
    request.cookieHeader.clear();
    for (const auto& [name, value] : session.headers)
        if (name == "Set-Cookie" && value.startsWith("barn_session="))
            request.cookieHeader = value.left(value.indexOf(';'));
    if (request.cookieHeader.isEmpty()) {
        QTextStream(stderr) << "bench_barn: the sign-in was refused (" << session.status << ")\n";
        return 1;
    }
    request.method = BarnRequest::Method::Get;
    request.path = QStringLiteral("/");
    request.body.clear();

    qsizetype pageBytes = 0;
    const double ours = bench::medianMs([&] {
        const BarnResponse page = site.respond(request);
        pageBytes = page.status == 200 ? page.body.size() : -1;
    });
    if (pageBytes < 0) {
        QTextStream(stderr) << "bench_barn: today's page was not served\n";
        return 1;
    }
    const duemarks::Days days = duemarks::daysFrom(solar::fromDate(appclock::today()));
    bench::Raw raw(copy);
    int rows = 0;
    const double engine = bench::medianMs([&] { rows = raw.run(today::sectionsStatement(days, farm.engine().textLiterals())); });
    if (raw.failed())
        return 1;
    out << "barn.today sections: " << rows << "\n";
    out << "barn.today page: " << pageBytes << " bytes\n";
    bench::print(out, QStringLiteral("barn.today"), ours, engine);

    // The first section of the first screen, as the phone opens it.
    const BarnResponse first = site.respond(request);
    const qsizetype at = first.body.indexOf("href=\"/section/");
    const QByteArray sectionPath = first.body.mid(at + 6, first.body.indexOf('"', at + 6) - at - 6);
    request.path = QString::fromUtf8(QByteArray::fromPercentEncoding(sectionPath));
    const QString section = request.path.mid(9) == QStringLiteral("-") ? QString() : request.path.mid(9);
    const double sectionOurs = bench::medianMs([&] {
        const BarnResponse page = site.respond(request);
        pageBytes = page.status == 200 ? page.body.size() : -1;
    });
    if (at < 0 || pageBytes < 0) {
        QTextStream(stderr) << "bench_barn: no section's page was served\n";
        return 1;
    }
    const double sectionEngine = bench::medianMs([&] {
        rows = raw.run(today::statement(days, farm.engine().textLiterals(), true), {section});
    });
    if (raw.failed())
        return 1;
    out << "barn.section rows: " << rows << "\n";
    out << "barn.section page: " << pageBytes / 1024 << " KiB\n";
    bench::print(out, QStringLiteral("barn.section"), sectionOurs, sectionEngine);
    return 0;
}
