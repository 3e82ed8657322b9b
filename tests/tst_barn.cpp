// The barn's list over real HTTP on loopback: signing in, today's list, a cow's page, done and
// out through Enrolments, and what keeps the door shut (form tokens, lockouts, sessions, limits,
// hostile values). The farm is a real SQLite file in a temporary program folder.

#include "app/Program.h"
#include "barn/BarnFarm.h"
#include "barn/BarnPeople.h"
#include "barn/BarnPages.h"
#include "barn/BarnPeopleUnit.h"
#include "barn/BarnServer.h"
#include "barn/BarnSite.h"
#include "barn/BarnTrace.h"
#include "barn/SignInWorkers.h"
#include "services/InfoSettings.h"
#include "calendar/Clock.h"
#include "data/DataUnit.h"
#include "data/Engine.h"
#include "data/WorkListModel.h"
#include "data/Enrolments.h"
#include "services/TextFile.h"
#include "tests/BarnClient.h"
#include "tests/EnrolmentFarm.h"
#include "tests/FarmFixture.h"
#include "tests/TestSupport.h"
#include "worklist/MainUnit.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QSemaphore>
#include <QTcpSocket>
#include <QSqlQuery>
#include <QSslSocket>
#include <QSqlRecord>
#include <QtTest>

#include <memory>

using namespace barnclient;
using testsupport::EnrolmentFarm;
using testsupport::FarmFolder;
using testsupport::FarmOptions;

namespace {

// The one person that init adds, used by most cases; its letters are the code page's, as
// peopleAreStoredHashed shows.
const QString kPerson = QStringLiteral("رضا كريمي");
// The right PIN of that person, four ASCII digits.
const QString kPin = QStringLiteral("2468");
// An active exit reason: init inserts it into FrComments, so a cow's page offers it.
const QString kReason = QStringLiteral("پايان درمان");
// Today for every case: the open level-1 enrolments started 1405/09/01 fall due on 1405/09/03.
const QDate kToday(2026, 11, 24); // 1405/09/03

// Every enrolment and person, one line each: the farm as it is.
QString dump(const QSqlDatabase& db)
{
    QString text;
    // The three tables in a fixed order, each ordered by its first column, so two dumps of an
    // unchanged farm give the same text and any write shows as a difference.
    for (const QString& table : {QStringLiteral("P_Work"), QStringLiteral("P_BarnPeople"), QStringLiteral("P_ProtocolDesign")}) {
        QSqlQuery query(db);
        query.exec(QStringLiteral("SELECT * FROM ") + table + QStringLiteral(" ORDER BY 1"));
        while (query.next()) {
            for (int i = 0; i < query.record().count(); ++i)
                text += query.value(i).toString() + u'|';
            text += u'\n';
        }
    }
    return text;
}

// Writes the bytes on one connection and reads what comes back until the server closes the
// connection, the answer holds `until`, or the time is up. *closed tells whether the server closed.
QByteArray exchange(quint16 port, const QByteArray& bytes, const QByteArray& until = {}, int waitMs = 5000,
                    bool* closed = nullptr)
{
    QTcpSocket socket;
    // Connecting is asynchronous; the write is buffered by the socket and sent once the connection
    // is made.
    socket.connectToHost(QHostAddress::LocalHost, port);
    socket.write(bytes);
    QByteArray received;
    const QDeadlineTimer deadline(waitMs);
    bool ended = false;
    // Events run in 10 ms slices so the socket reads while the loop waits for the deadline.
    while (!deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        received += socket.readAll();
        // On close, whatever is still buffered is read before leaving, and the close is recorded
        // for *closed.
        if (socket.state() == QAbstractSocket::UnconnectedState) {
            received += socket.readAll();
            ended = true;
            break;
        }
        // With no `until`, only a close or the deadline ends the loop, so a kept-alive connection
        // costs the whole wait.
        if (!until.isEmpty() && received.contains(until))
            break;
    }
    if (closed)
        *closed = ended;
    return received;
}

// The body is what follows the first blank line; with no blank line at all, indexOf gives -1 and
// the answer from its fourth byte is returned.
QByteArray bodyOf(const QByteArray& answer) { return answer.mid(answer.indexOf("\r\n\r\n") + 4); }

} // namespace

// Each case gets a fresh farm folder, farm, site and server from init, taken down again by
// cleanup.
class tst_barn : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<FarmFolder> m_folder;
    std::unique_ptr<BarnFarm> m_farm;
    std::unique_ptr<BarnSite> m_site;
    std::unique_ptr<BarnServer> m_server;
    // The prepared farm's cows, whose bodies and serials the cases index from 30 on.
    EnrolmentFarm m_cows;
    quint16 m_port = 0;
    // The time in ms the site's clock returns; cases move it forward to pass lockout windows and
    // session lifetimes without waiting.
    qint64 m_now = 1'000'000'000'000;

    QByteArray signIn(const QString& name = kPerson, const QString& pin = kPin, Reply* answer = nullptr,
                      const QByteArray& moreCookies = {});
    Reply post(const QByteArray& session, const QByteArray& path, QList<QPair<QString, QString>> fields,
               bool withToken = true);
    // The body of the openCow-th cow counted from index 30 of the prepared bodies.
    QString body(int openCow) const { return m_cows.bodies.at(30 + openCow); }
    // The current level of the body's open enrolment, or -1 when it has none.
    int levelOf(const QString& body) const;
    QString traceText() const;
    // The enrolment as a cow's page shows it in its done form.
    static QList<QPair<QString, QString>> seenOn(const Reply& cowPage);

private slots:
    void initTestCase() { testsupport::initGuiTest(); }
    void init();
    void cleanup();

    void pinsAndNames_data();
    void pinsAndNames();
    void peopleAreStoredHashed();
    void signInAndOut();
    void todayListGroupsTheMarkedRows();
    void doneAdvancesOnceAndNamesThePerson();
    void earlyDoneAsksTheDesktopQuestion();
    void outTakesAReasonFromTheList();
    void changeFromElsewhereIsTold();
    void forgedPostsChangeNothing_data();
    void forgedPostsChangeNothing();
    void wrongPinsLock_data();
    void wrongPinsLock();
    void knownDeviceSignsInWhileTheNameIsLocked();
    void signInsWaitForNoPage();
    void longerPinsCanBeRequired();
    void sessionsEnd();
    void busyFarmIsToldInPersian();
    void traceIsSummarisedAndRotated();
    void unwritableTraceFailsNothing();
    void httpAsPhonesSpeakIt_data();
    void httpAsPhonesSpeakIt();
    void connectionsAreBounded();
    void farmTextsKeepTheirDirection();
    void limitsAndUnknownRoutes_data();
    void limitsAndUnknownRoutes();
    void hostileValuesLeaveTheFarm_data();
    void hostileValuesLeaveTheFarm();
    void httpsWithCertificateAndKey();
    void desktopWindowSetsPeopleUp();
    void desktopListShowsPhoneChanges();
    void programRefusesOpenNetworkWithoutPeople();
};

// Sets up the farm in a fixed order: the session and today's date first, then the folder, the
// prepared farm file and BarnFarm over it, the recomputed enrolments, the exit reasons, the
// person, and finally the site and the server that depend on them.
void tst_barn::init()
{
    testsupport::resetSession();
    appclock::setToday(kToday);
    FarmOptions options;
    // Without the demo protocols, only the prepared farm's enrolments are present, so the counts
    // the cases check are fixed.
    options.demoProtocols = false;
    m_folder = std::make_unique<FarmFolder>(options);
    QVERIFY2(m_folder->isValid(), qPrintable(m_folder->error()));
    QString error;
    QVERIFY2(testsupport::prepareEnrolmentFarm(m_folder->farmFile(), &m_cows, &error), qPrintable(error));
    m_farm = std::make_unique<BarnFarm>();
    QVERIFY2(m_farm->open(m_folder->path(), &error), qPrintable(error));
    QVERIFY(m_farm->enrolments().recompute().ok());
    QSqlQuery query(m_farm->db());
    // One active and one inactive exit reason; outTakesAReasonFromTheList checks that only the
    // active one is offered and taken.
    QVERIFY(query.exec(QStringLiteral("INSERT INTO FrComments (GroupSec, IsActive, Comment) VALUES "
                                      "('علت خروج پروتكل', 1, 'پايان درمان'), ('علت خروج پروتكل', 0, 'غير فعال')")));
    QVERIFY2(m_farm->people().add(kPerson, kPin, &error), qPrintable(error));
    m_site = std::make_unique<BarnSite>(m_farm->db(), m_farm->engine(), m_farm->enrolments(), m_farm->people());
    // The site's clock reads m_now, so a case moves time by adding to it.
    m_site->setClock([this] { return m_now; });
    m_server = std::make_unique<BarnServer>(*m_site);
    // Port 0 lets the system pick a free port; the empty certificate and key paths give plain
    // HTTP, and a returned 0 means the listen failed.
    m_port = m_server->listenOn(QHostAddress::LocalHost, 0, QString(), QString(), &error);
    QVERIFY2(m_port != 0, qPrintable(error));
    // The trace file is removed so traceText sees only the lines of this case.
    QFile::remove(BarnSite::traceFileName());
}

// Torn down in the reverse order of init: the server holds the site, and the site holds the farm's
// database, enrolments and people.
void tst_barn::cleanup()
{
    m_server.reset();
    m_site.reset();
    m_farm.reset();
    m_folder.reset();
    // A null date hands the day back to the clock.
    appclock::setToday(QDate());
}

// Reads the sign-in cookie from the first page and posts it back both as cookie and as the csrf
// field, with any extra cookies after it. The result is "barn_session=<id>", ready to send as a
// Cookie header, or empty when no session cookie came back.
QByteArray tst_barn::signIn(const QString& name, const QString& pin, Reply* answer, const QByteArray& moreCookies)
{
    const Reply page = send(m_port, "GET", "/");
    const QByteArray token = page.cookie("barn_signin");
    const Reply reply = send(m_port, "POST", "/login", "barn_signin=" + token + (moreCookies.isEmpty() ? QByteArray() : "; " + moreCookies),
                             form({{QStringLiteral("csrf"), QString::fromLatin1(token)},
                                   {QStringLiteral("name"), name},
                                   {QStringLiteral("pin"), pin}}));
    if (answer)
        *answer = reply;
    const QByteArray id = reply.cookie("barn_session");
    return id.isEmpty() ? QByteArray() : "barn_session=" + id;
}

// Taking fields by value lets the token be prepended without touching the caller's list; the token
// is read from the list page under the same session.
Reply tst_barn::post(const QByteArray& session, const QByteArray& path, QList<QPair<QString, QString>> fields,
                     bool withToken)
{
    if (withToken) {
        const Reply page = send(m_port, "GET", "/", session);
        fields.prepend({QStringLiteral("csrf"), hiddenValue(page.text(), QStringLiteral("csrf"))});
    }
    return send(m_port, "POST", path, session, form(fields));
}

// Open means POutDate is null or blank; -1 also comes back when the query fails.
int tst_barn::levelOf(const QString& body) const
{
    QSqlQuery query(m_farm->db());
    query.prepare(QStringLiteral("SELECT PCurLevel FROM P_vWork WHERE Body = ? AND (POutDate IS NULL OR POutDate = '')"));
    query.addBindValue(body);
    return query.exec() && query.next() ? query.value(0).toInt() : -1;
}

// The four hidden fields in this order, so seen.first() is the enrolment's pro value, which cases
// use as its ProID.
QList<QPair<QString, QString>> tst_barn::seenOn(const Reply& cowPage)
{
    QList<QPair<QString, QString>> seen;
    for (const QString& name : {QStringLiteral("pro"), QStringLiteral("level"), QStringLiteral("start"), QStringLiteral("due")})
        seen.append({name, hiddenValue(cowPage.text(), name)});
    return seen;
}

// Empty when the trace is missing or cannot be opened, as when a folder stands in its place.
QString tst_barn::traceText() const
{
    QFile file(BarnSite::traceFileName());
    return file.open(QIODevice::ReadOnly) ? textfile::decode(file.readAll()) : QString();
}

// ---------------------------------------------------------------- people

void tst_barn::pinsAndNames_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("isPin");
    QTest::addColumn<QString>("read");
    // Four and eight digits are accepted and three and nine refused; blanks around are trimmed,
    // and Persian and Arabic-Indic digits are read as ASCII digits.
    QTest::newRow("four digits") << "0123" << true << "0123";
    QTest::newRow("eight, blanks around") << " 12345678 " << true << "12345678";
    QTest::newRow("Persian digits") << "۱۳۵۷" << true << "1357";
    QTest::newRow("Arabic-Indic digits") << "٢٤٦٨٠" << true << "24680";
    QTest::newRow("three digits") << "123" << false << "";
    QTest::newRow("nine digits") << "123456789" << false << "";
    QTest::newRow("letters") << "12a4" << false << "";
    QTest::newRow("sign") << "-1234" << false << "";
    QTest::newRow("empty") << "" << false << "";
}

void tst_barn::pinsAndNames()
{
    QFETCH(QString, typed);
    QFETCH(bool, isPin);
    QFETCH(QString, read);
    QString pin;
    // The read PIN is compared only when readPin accepts the text.
    QCOMPARE(BarnPeople::readPin(typed, &pin), isPin);
    if (isPin)
        QCOMPARE(pin, read);
}

void tst_barn::peopleAreStoredHashed()
{
    // A name typed on a Persian keyboard is the name stored with the code page's letters.
    QString name;
    // Blanks around the name are trimmed; an all-blank name and one of 51 letters are both
    // refused.
    QVERIFY(BarnPeople::readName(QStringLiteral(" رضا كريم\u06CC "), &name));
    QCOMPARE(name, QStringLiteral("رضا كريمي"));
    QVERIFY(!BarnPeople::readName(QStringLiteral("   "), &name));
    QVERIFY(!BarnPeople::readName(QString(51, u'x'), &name));

    QSqlQuery query(m_farm->db());
    // The one stored row: its hash is an argon2id string and holds no trace of the PIN's digits.
    QVERIFY(query.exec(QStringLiteral("SELECT PersonName, PinHash FROM P_BarnPeople")));
    QVERIFY(query.next());
    QCOMPARE(query.value(0).toString(), kPerson);
    const QString hash = query.value(1).toString();
    QVERIFY2(hash.startsWith(QStringLiteral("$argon2id$")), qPrintable(hash));
    QVERIFY(!hash.contains(kPin));

    BarnPeople& people = m_farm->people();
    // verify maps the typed name's letters and digits the same way add did, so the
    // Persian-keyboard spelling and Persian digits match.
    QCOMPARE(people.verify(QStringLiteral("رضا كريم\u06CC"), QStringLiteral("۲۴۶۸")), BarnPeople::Check::Match);
    QCOMPARE(people.verify(kPerson, QStringLiteral("2469")), BarnPeople::Check::Mismatch);
    // An unknown name gives the same Mismatch as a wrong PIN.
    QCOMPARE(people.verify(QStringLiteral("nobody"), kPin), BarnPeople::Check::Mismatch);
    // A new PIN replaces the old one; a removed person signs in no more.
    QString error;
    // Adding an existing name replaces its PIN rather than adding a second row.
    QVERIFY(people.add(kPerson, QStringLiteral("97531"), &error));
    QCOMPARE(people.verify(kPerson, kPin), BarnPeople::Check::Mismatch);
    QCOMPARE(people.verify(kPerson, QStringLiteral("97531")), BarnPeople::Check::Match);
    // A two-digit PIN is refused by add.
    QVERIFY(!people.add(kPerson, QStringLiteral("12"), &error));
    bool found = false;
    // Remove succeeds both times; only found tells whether a row was there.
    QVERIFY(people.remove(kPerson, &found, &error) && found);
    QVERIFY(people.remove(kPerson, &found, &error) && !found);
    QCOMPARE(people.verify(kPerson, QStringLiteral("97531")), BarnPeople::Check::Mismatch);
}

// ---------------------------------------------------------------- pages

void tst_barn::signInAndOut()
{
    const Reply first = send(m_port, "GET", "/");
    QCOMPARE(first.status, 200);
    QVERIFY(first.text().contains(QStringLiteral("action=\"/login\"")));
    // The first page's policy allows styles only by hash and the page holds no script.
    QVERIFY(first.header("Content-Security-Policy").startsWith("default-src 'none'; style-src 'sha256-"));
    QCOMPARE(first.header("X-Frame-Options"), QByteArray("DENY"));
    QVERIFY(!first.text().contains(QStringLiteral("<script")));

    Reply answer;
    // A wrong PIN leaves no session cookie and answers 401 with the Persian message.
    QVERIFY(signIn(kPerson, QStringLiteral("1111"), &answer).isEmpty());
    QCOMPARE(answer.status, 401);
    QVERIFY(answer.text().contains(QStringLiteral("نام يا رمز درست نيست")));

    const QByteArray session = signIn(kPerson, kPin, &answer);
    QCOMPARE(answer.status, 303);
    const QByteArray setCookie = answer.header("Set-Cookie");
    QVERIFY2(setCookie.contains("HttpOnly") && setCookie.contains("SameSite=Strict"), setCookie.constData());
    // The session id is 64 hex characters.
    QCOMPARE(answer.cookie("barn_session").size(), 64); // 256 bits as hex
    const Reply today = send(m_port, "GET", "/", session);
    QCOMPARE(today.status, 200);
    QVERIFY(today.text().contains(kPerson));
    // Both the right and the wrong sign-in are traced with the client's address.
    QVERIFY(traceText().contains(QStringLiteral("127.0.0.1 signed in: ") + kPerson));
    QVERIFY(traceText().contains(QStringLiteral("127.0.0.1 sign-in wrong PIN: ") + kPerson));

    // Logout needs the page's token like any post; Max-Age=0 clears the cookie, and the old
    // session then gets the sign-in form.
    const Reply out = post(session, "/logout", {});
    QCOMPARE(out.status, 303);
    QVERIFY(out.header("Set-Cookie").contains("Max-Age=0"));
    QVERIFY(send(m_port, "GET", "/", session).text().contains(QStringLiteral("action=\"/login\"")));
}

void tst_barn::todayListGroupsTheMarkedRows()
{
    // One cow overdue, one due within three days, one beyond them, in sections 1 and 2.
    QSqlQuery query(m_farm->db());
    // Three start dates make serial 30 overdue, serial 31 due within three days and serial 32
    // beyond them; the BCode update puts serial 30 in section 2 and all other cows in section 1.
    QVERIFY(query.exec(QStringLiteral("UPDATE P_Work SET StartCurActDate = '1405/08/20' WHERE Serial = '") +
                       m_cows.serials.at(30) + u'\''));
    QVERIFY(query.exec(QStringLiteral("UPDATE P_Work SET StartCurActDate = '1405/09/03' WHERE Serial = '") +
                       m_cows.serials.at(31) + u'\''));
    QVERIFY(query.exec(QStringLiteral("UPDATE P_Work SET StartCurActDate = '1405/09/10' WHERE Serial = '") +
                       m_cows.serials.at(32) + u'\''));
    QVERIFY(query.exec(QStringLiteral("UPDATE CowStatus SET BCode = CASE WHEN Serial = '") + m_cows.serials.at(30) +
                       QStringLiteral("' THEN 2 ELSE 1 END")));
    // The edits were made straight to the tables, so the enrolments are recomputed before the
    // pages read them.
    QVERIFY(m_farm->enrolments().recompute().ok());

    const QByteArray session = signIn();
    const Reply page = send(m_port, "GET", "/", session);
    QCOMPARE(page.status, 200);
    const QString text = page.text();
    // The first screen: the counts as the desktop marks them (1 overdue, 27 due today, 1 soon;
    // the far one absent) and the sections with theirs, but no cow: a few KB on any farm.
    QVERIFY2(text.contains(QStringLiteral("<b>1</b>▲ عقب افتاده")), qPrintable(text.left(3000)));
    QVERIFY(text.contains(QStringLiteral("<b>27</b>● موعد امروز")));
    QVERIFY(text.contains(QStringLiteral("<b>1</b>○ تا سه روز آينده")));
    QVERIFY(!text.contains(QStringLiteral("/cow/")));
    const qsizetype section1 = text.indexOf(QStringLiteral("href=\"/section/1\""));
    const qsizetype section2 = text.indexOf(QStringLiteral("href=\"/section/2\""));
    QVERIFY(section1 > 0 && section2 > section1);
    // Section 1 shows 28 cows, the 27 due today plus the 1 soon; the overdue one is in section 2.
    QVERIFY(text.contains(QStringLiteral("<span>28</span><small>● 27 · ○ 1</small>")));

    // A section's page has its cows, by the action due.
    const QString first = send(m_port, "GET", "/section/1", session).text();
    const QString second = send(m_port, "GET", "/section/2", session).text();
    // A section's page groups its cows under the action due, with the count in parentheses.
    QVERIFY2(first.contains(QStringLiteral("<h3><bdi>a2</bdi> (28)</h3>")), qPrintable(first.left(3000)));
    // The overdue cow, body(0), is listed in section 2 and not in 1; the far one, body(2), is in
    // neither.
    QVERIFY(!first.contains(QStringLiteral("/cow/") + body(0) + u'"'));
    QVERIFY(!first.contains(QStringLiteral("/cow/") + body(2) + u'"'));
    QVERIFY(second.contains(QStringLiteral("/cow/") + body(0) + u'"'));
    QVERIFY(second.contains(QStringLiteral("<h1>بهاربند <bdi>2</bdi></h1>")));
    // A section with no cow gets the Persian "nothing today" text.
    QVERIFY(send(m_port, "GET", "/section/9", session).text().contains(QStringLiteral("امروز كاري نيست")));
}

void tst_barn::doneAdvancesOnceAndNamesThePerson()
{
    const QByteArray session = signIn();
    const QString cowBody = body(5);
    const Reply cow = send(m_port, "GET", "/cow/" + cowBody.toLatin1(), session);
    QCOMPARE(cow.status, 200);
    QVERIFY(cow.text().contains(QStringLiteral("1405/09/03")));
    QList<QPair<QString, QString>> seen = seenOn(cow);

    QStringList actingUsers;
    // actingUser is read while the write happens; the check after the post shows it is cleared
    // once the write is done.
    connect(&m_farm->enrolments(), &Enrolments::written, this,
            [&] { actingUsers.append(m_farm->enrolments().actingUser()); });
    const Reply done = post(session, "/cow/" + cowBody.toLatin1() + "/done", seen);
    QCOMPARE(done.status, 303);
    QCOMPARE(levelOf(cowBody), 2);
    QCOMPARE(actingUsers, QStringList{kPerson});
    QVERIFY(m_farm->enrolments().actingUser().isEmpty());
    // The list page tells the person which cow moved to level 2.
    QVERIFY(send(m_port, "GET", "/", session).text().contains(QStringLiteral("دام ") + cowBody + QStringLiteral(" به مرحله 2 رفت")));
    QVERIFY(traceText().contains(QStringLiteral("127.0.0.1 advance ") + cowBody));

    // The second phone held the same page: the desktop's "changed" answer, no second advance.
    const QByteArray second = signIn();
    const Reply again = post(second, "/cow/" + cowBody.toLatin1() + "/done", seen);
    QCOMPARE(again.status, 409);
    QVERIFY2(again.text().contains(QStringLiteral("از جاي ديگر تغيير كرده است")), qPrintable(again.text()));
    QCOMPARE(levelOf(cowBody), 2);
    // The cow page now shows level 2 and its history.
    const Reply after = send(m_port, "GET", "/cow/" + cowBody.toLatin1(), second);
    // The page read after the advance shows the new level in its hidden field and the history
    // table.
    QCOMPARE(hiddenValue(after.text(), QStringLiteral("level")), QStringLiteral("2"));
    QVERIFY(after.text().contains(QStringLiteral("<table>")));
}

void tst_barn::earlyDoneAsksTheDesktopQuestion()
{
    // One day before the cows fall due, so a done comes early.
    appclock::setToday(QDate(2026, 11, 23)); // a day before the cows fall due
    const QByteArray session = signIn();
    const QByteArray path = "/cow/" + body(3).toLatin1();
    const Reply cow = send(m_port, "GET", path, session);
    QList<QPair<QString, QString>> seen = seenOn(cow);
    Enrolment enrolment;
    QVERIFY(m_farm->enrolments().findOpen(body(3), &enrolment).ok());
    // The question the desktop would ask for the same enrolment; it must not be empty for the
    // check below to mean anything.
    const QString question = Enrolments::dueQuestion(enrolment, QStringLiteral("1405/09/02"));
    QVERIFY(!question.isEmpty());

    // The unconfirmed post shows the question, escaped, with status 200 and no advance.
    const Reply asked = post(session, path + "/done", seen);
    QCOMPARE(asked.status, 200);
    QVERIFY(asked.text().contains(question.toHtmlEscaped()));
    QCOMPARE(levelOf(body(3)), 1);
    // The same fields with confirm=1 make the advance.
    const Reply confirmed = post(session, path + "/done", seen + QList<QPair<QString, QString>>{{QStringLiteral("confirm"), QStringLiteral("1")}});
    QCOMPARE(confirmed.status, 303);
    QCOMPARE(levelOf(body(3)), 2);
}

void tst_barn::outTakesAReasonFromTheList()
{
    const QByteArray session = signIn();
    const QByteArray path = "/cow/" + body(7).toLatin1();
    const Reply cow = send(m_port, "GET", path, session);
    // Only the active reason is offered; the inactive one never appears on the page.
    QVERIFY(cow.text().contains(QStringLiteral("<option>") + kReason + QStringLiteral("</option>")));
    QVERIFY(!cow.text().contains(QStringLiteral("غير فعال")));
    QList<QPair<QString, QString>> seen = seenOn(cow);

    const QString before = dump(m_farm->db());
    // A reason that is not active is refused with 422 and the farm is left as it was.
    const Reply other = post(session, path + "/out", seen + QList<QPair<QString, QString>>{{QStringLiteral("reason"), QStringLiteral("غير فعال")}});
    QCOMPARE(other.status, 422);
    QCOMPARE(dump(m_farm->db()), before);

    const Reply out = post(session, path + "/out", seen + QList<QPair<QString, QString>>{{QStringLiteral("reason"), kReason}});
    QCOMPARE(out.status, 303);
    QSqlQuery query(m_farm->db());
    // The enrolment is found by the pro value the page gave; the out day and the reason are the
    // ones stored.
    query.prepare(QStringLiteral("SELECT POutDate, POutResone FROM P_Work WHERE ProID = ?"));
    query.addBindValue(seen.first().second.toLongLong());
    QVERIFY(query.exec() && query.next());
    QCOMPARE(query.value(0).toString(), QStringLiteral("1405/09/03"));
    QCOMPARE(query.value(1).toString(), kReason);
    // After the out, the body has no open enrolment.
    QCOMPARE(levelOf(body(7)), -1);
}

void tst_barn::changeFromElsewhereIsTold()
{
    // The desktop (another connection to the farm) advances the cow after the phone read it.
    const QByteArray session = signIn();
    const QByteArray path = "/cow/" + body(9).toLatin1();
    const Reply cow = send(m_port, "GET", path, session);
    QList<QPair<QString, QString>> seen = seenOn(cow);
    {
        // A second BarnFarm on the same folder stands for the desktop's connection; it is closed
        // at the end of the block before the phone posts.
        BarnFarm desktop;
        QString error;
        QVERIFY2(desktop.open(m_folder->path(), &error), qPrintable(error));
        QVERIFY(desktop.enrolments().advance(seen.first().second.toLongLong(), QStringLiteral("1405/09/03")).ok());
    }
    const Reply done = post(session, path + "/done", seen);
    QCOMPARE(done.status, 409);
    QVERIFY(done.text().contains(QStringLiteral("از جاي ديگر تغيير كرده است")));
    QCOMPARE(levelOf(body(9)), 2);
    // Taken out by the desktop after the phone read it: "done" finds it closed and writes nothing.
    const QByteArray closedPath = "/cow/" + body(11).toLatin1();
    const QList<QPair<QString, QString>> closedSeen = seenOn(send(m_port, "GET", closedPath, session));
    {
        BarnFarm desktop;
        QString error;
        QVERIFY2(desktop.open(m_folder->path(), &error), qPrintable(error));
        QVERIFY(desktop.enrolments().takeOut(closedSeen.first().second.toLongLong(), QStringLiteral("1405/09/03"), kReason).ok());
    }
    const QString closedBefore = dump(m_farm->db());
    // The done on an enrolment closed elsewhere answers 409 and writes nothing.
    QCOMPARE(post(session, closedPath + "/done", closedSeen).status, 409);
    QCOMPARE(dump(m_farm->db()), closedBefore);
    // Another cow's enrolment under this cow's path is refused too.
    const Reply other = send(m_port, "GET", "/cow/" + body(10).toLatin1(), session);
    // The pro of body(10)'s enrolment is posted under body(9)'s path with only pro and level; it
    // is refused and body(10) stays at level 1.
    const Reply crossed = post(session, path + "/done", {{QStringLiteral("pro"), hiddenValue(other.text(), QStringLiteral("pro"))},
                                                         {QStringLiteral("level"), QStringLiteral("1")}});
    QCOMPARE(crossed.status, 409);
    QCOMPARE(levelOf(body(10)), 1);
}

void tst_barn::forgedPostsChangeNothing_data()
{
    // The tokens "session", "half" and "page" are markers that the case replaces with the real
    // values it derives.
    QTest::addColumn<QString>("token");
    QTest::addColumn<bool>("signedIn");
    QTest::newRow("no token") << QString() << true;
    QTest::newRow("wrong token") << QString(64, u'a') << true;
    QTest::newRow("the session's id as token") << QStringLiteral("session") << true;
    QTest::newRow("only the first half right") << QStringLiteral("half") << true;
    QTest::newRow("no session") << QStringLiteral("page") << false;
}

void tst_barn::forgedPostsChangeNothing()
{
    QFETCH(QString, token);
    QFETCH(bool, signedIn);
    const QByteArray session = signIn();
    const QByteArray path = "/cow/" + body(1).toLatin1();
    const Reply cow = send(m_port, "GET", path, session);
    // The markers become the session's own id, the page's real token, or its first 32 characters
    // followed by 32 zeros.
    if (token == QStringLiteral("session"))
        token = QString::fromLatin1(session.mid(session.indexOf('=') + 1));
    else if (token == QStringLiteral("page"))
        token = hiddenValue(cow.text(), QStringLiteral("csrf"));
    else if (token == QStringLiteral("half"))
        token = hiddenValue(cow.text(), QStringLiteral("csrf")).left(32) + QString(32, u'0');
    const QString before = dump(m_farm->db());
    // Every field either form needs, including confirm and a valid reason, is sent, so only the
    // token decides; both actions must answer 403.
    for (const QByteArray& action : {QByteArray("/done"), QByteArray("/out")}) {
        const Reply forged = send(m_port, "POST", path + action, signedIn ? session : QByteArray(),
                                  form({{QStringLiteral("csrf"), token},
                                        {QStringLiteral("pro"), hiddenValue(cow.text(), QStringLiteral("pro"))},
                                        {QStringLiteral("level"), QStringLiteral("1")},
                                        {QStringLiteral("start"), QStringLiteral("1405/09/01")},
                                        {QStringLiteral("due"), QStringLiteral("1405/09/03")},
                                        {QStringLiteral("reason"), kReason},
                                        {QStringLiteral("confirm"), QStringLiteral("1")}}));
        QCOMPARE(forged.status, 403);
    }
    QCOMPARE(dump(m_farm->db()), before);
    // A sign-in without the sign-in page's token, or with half of it, is refused the same way.
    QCOMPARE(send(m_port, "POST", "/login", {}, form({{QStringLiteral("name"), kPerson}, {QStringLiteral("pin"), kPin}})).status, 403);
    const QByteArray signInToken = send(m_port, "GET", "/").cookie("barn_signin");
    // Half of the sign-in token padded with zeros is refused too.
    QCOMPARE(send(m_port, "POST", "/login", "barn_signin=" + signInToken,
                  form({{QStringLiteral("csrf"), QString::fromLatin1(signInToken.left(32)) + QString(32, u'0')},
                        {QStringLiteral("name"), kPerson}, {QStringLiteral("pin"), kPin}})).status,
             403);
}

void tst_barn::wrongPinsLock_data()
{
    // Five wrong PINs lock one name; twenty from one address lock the address whatever names they
    // carry.
    QTest::addColumn<bool>("oneName");
    QTest::addColumn<int>("tries");
    QTest::newRow("five for one name") << true << 5;
    QTest::newRow("twenty from one address") << false << 20;
}

void tst_barn::wrongPinsLock()
{
    QFETCH(bool, oneName);
    QFETCH(int, tries);
    Reply answer;
    // Wrong PINs older than the window count no more: all but one, then the window passes.
    for (int i = 0; i + 1 < tries; ++i) {
        signIn(oneName ? kPerson : QStringLiteral("old %1").arg(i), QStringLiteral("0000"), &answer);
        QCOMPARE(answer.status, 401);
    }
    // 15 minutes plus 1 ms later the earlier wrong PINs fall out of the window, so the count
    // starts again.
    m_now += 15 * 60 * 1000 + 1;
    // In the new window every try but the last answers 401 and the last locks: with 5 tries, tries
    // 1 to 4 get 401 and the fifth gets 429.
    for (int i = 0; i < tries; ++i) {
        signIn(oneName ? kPerson : QStringLiteral("guess %1").arg(i), QStringLiteral("0000"), &answer);
        QCOMPARE(answer.status, i + 1 < tries ? 401 : 429);
    }
    // Locked: the right PIN is refused too, with the Persian message.
    QVERIFY(signIn(kPerson, kPin, &answer).isEmpty());
    QCOMPARE(answer.status, 429);
    QVERIFY(answer.text().contains(QStringLiteral("15 دقيقه")));
    QVERIFY(traceText().contains(QStringLiteral("sign-in refused, locked: ") + kPerson));
    // The lock holds until kLockMs has passed: a second short of it the right PIN is still
    // refused, and a second past it the person signs in.
    m_now += SignInGuard::kLockMs - 1000;
    QVERIFY(signIn(kPerson, kPin, &answer).isEmpty());
    m_now += 2000;
    QVERIFY(!signIn(kPerson, kPin, &answer).isEmpty());
}

void tst_barn::sessionsEnd()
{
    const QByteArray session = signIn();
    QVERIFY(send(m_port, "GET", "/", session).text().contains(kPerson));
    // A session is over once exactly kLifetimeMs has passed; the same cookie then gets the sign-in
    // form.
    m_now += BarnSessions::kLifetimeMs;
    QVERIFY(send(m_port, "GET", "/", session).text().contains(QStringLiteral("action=\"/login\"")));
    // A person removed elsewhere is signed out at the next request.
    const QByteArray next = signIn();
    bool found = false;
    QString error;
    // The person is removed through the farm, not through the site, and the next request still
    // signs the session out.
    QVERIFY(m_farm->people().remove(kPerson, &found, &error) && found);
    QVERIFY(send(m_port, "GET", "/", next).text().contains(QStringLiteral("action=\"/login\"")));
}

void tst_barn::limitsAndUnknownRoutes_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<int>("bodySize");
    QTest::addColumn<int>("status");
    // Paths that match no route, or a route with the wrong method, all answer 404.
    QTest::newRow("unknown page") << QByteArray("GET") << QByteArray("/admin") << 0 << 404;
    QTest::newRow("a file") << QByteArray("GET") << QByteArray("/../farm.db") << 0 << 404;
    QTest::newRow("encoded climb") << QByteArray("GET") << QByteArray("/cow/..%2F..%2Ffarm.db") << 0 << 404;
    QTest::newRow("GET of a change") << QByteArray("GET") << QByteArray("/cow/00031/done") << 0 << 404;
    QTest::newRow("POST of a page") << QByteArray("POST") << QByteArray("/cow/00031") << 0 << 404;
    QTest::newRow("other method") << QByteArray("DELETE") << QByteArray("/") << 0 << 404;
    // A body number of 21 digits matches no route.
    QTest::newRow("long body number") << QByteArray("GET") << QByteArray("/cow/") + QByteArray(21, '1') << 0 << 404;
    // A body one byte over kMaxBody, and one far over it, answer 413, as does a 600-byte path.
    QTest::newRow("body over the limit") << QByteArray("POST") << QByteArray("/login") << int(BarnSite::kMaxBody + 1) << 413;
    QTest::newRow("body far over the limit, heard out") << QByteArray("POST") << QByteArray("/login") << 40000 << 413;
    QTest::newRow("path over the limit") << QByteArray("GET") << QByteArray("/") + QByteArray(600, 'a') << 0 << 413;
}

void tst_barn::limitsAndUnknownRoutes()
{
    QFETCH(QByteArray, method);
    QFETCH(QByteArray, path);
    QFETCH(int, bodySize);
    QFETCH(int, status);
    const QByteArray session = signIn();
    // The body is made of bodySize bytes of 'x'.
    const Reply reply = send(m_port, method, path, session, QByteArray(bodySize, 'x'));
    QCOMPARE(reply.status, status);
    // Every answer, the error ones included, carries the security policy header.
    QVERIFY(!reply.header("Content-Security-Policy").isEmpty());
    // A connection that sends more than a request may hold is cut off.
    if (status == 413) {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, m_port);
        QVERIFY(socket.waitForConnected(2000));
        // A raw request that claims 100,000,000 bytes; up to 40 chunks of 64 KiB (2,621,440 bytes)
        // follow while the socket stays connected, and the server must cut it within 5 seconds.
        socket.write("POST /login HTTP/1.1\r\nHost: x\r\nContent-Length: 100000000\r\n\r\n");
        const QByteArray chunk(64 * 1024, 'x');
        for (int i = 0; i < 40 && socket.state() == QAbstractSocket::ConnectedState; ++i) {
            socket.write(chunk);
            QTest::qWait(5);
        }
        QTRY_VERIFY_WITH_TIMEOUT(socket.state() == QAbstractSocket::UnconnectedState, 5000);
    }
}

void tst_barn::hostileValuesLeaveTheFarm_data()
{
    QTest::addColumn<QString>("value");
    QTest::newRow("quote") << QStringLiteral("O'Neil's");
    QTest::newRow("statement") << QStringLiteral("1'); DROP TABLE P_Work; --");
    QTest::newRow("markup") << QStringLiteral("<script>alert(1)</script>\"><b>");
    QTest::newRow("NUL and line breaks") << QString::fromUtf16(u"a\0b\r\nSet-Cookie: x=y", 23);
    QTest::newRow("right-to-left and zero-width") << QStringLiteral("\u202E1234\u200B");
    QTest::newRow("Persian digits") << QStringLiteral("۰۰۰۳۱");
    QTest::newRow("huge number") << QStringLiteral("99999999999999999999999");
    QTest::newRow("negative") << QStringLiteral("-1");
    QTest::newRow("percent signs") << QStringLiteral("%00%27%");
}

void tst_barn::hostileValuesLeaveTheFarm()
{
    QFETCH(QString, value);
    // A day before the cows fall due: a done asks its question unless confirmed.
    appclock::setToday(QDate(2026, 11, 23));
    const QByteArray session = signIn();
    const QByteArray cowPath = "/cow/" + body(2).toLatin1();
    const Reply cow = send(m_port, "GET", cowPath, session);
    const QString before = dump(m_farm->db());
    // The value percent-encoded, to stand as the body number in a path.
    const QByteArray encoded = QUrl::toPercentEncoding(value);
    // Each field of each form holds the value, the others what the page gave; and the value as
    // the body number of the path.
    const QList<QPair<QByteArray, QStringList>> forms = {
        {"/done", {QStringLiteral("pro"), QStringLiteral("level"), QStringLiteral("start"), QStringLiteral("due"), QStringLiteral("confirm")}},
        {"/out", {QStringLiteral("pro"), QStringLiteral("level"), QStringLiteral("start"), QStringLiteral("reason")}}};
    // Each field of each form gets the value in turn; the others carry the page's values, kReason
    // for the reason, and nothing for confirm.
    for (const auto& [action, fields] : forms) {
        for (const QString& field : fields) {
            QList<QPair<QString, QString>> values = {{field, value}};
            for (const QString& other : fields)
                if (other != field)
                    values.append({other, other == QStringLiteral("reason")    ? kReason
                                          : other == QStringLiteral("confirm") ? QString()
                                                                               : hiddenValue(cow.text(), other)});
            // The real cow path and the path with the value as body number, so the value is tried
            // in the path as well.
            for (const QByteArray& path : {cowPath + action, "/cow/" + encoded + action}) {
                const Reply reply = post(session, path, values);
                // No combination may be accepted as a change, and no answer may echo the raw
                // script tag.
                QVERIFY2(reply.status != 303, qPrintable(QString::fromLatin1(path) + u' ' + field));
                QVERIFY(!reply.text().contains(QStringLiteral("<script>")));
            }
        }
    }
    // The cow page of the value as body number answers 404 or 200, never an error of another kind,
    // and never with the raw tag.
    const Reply page = send(m_port, "GET", "/cow/" + encoded, session);
    QVERIFY(page.status == 404 || page.status == 200);
    QVERIFY(!page.text().contains(QStringLiteral("<script>")));
    Reply answer;
    // The value as both name and PIN is an ordinary refused sign-in.
    QVERIFY(signIn(value, value, &answer).isEmpty());
    QCOMPARE(answer.status, 401);
    // After every post above, the farm is exactly as it was.
    QCOMPARE(dump(m_farm->db()), before);
}

void tst_barn::httpsWithCertificateAndKey()
{
    QTemporaryDir keys;
    const QString cert = keys.filePath(QStringLiteral("barn.crt")), key = keys.filePath(QStringLiteral("barn.key"));
    QProcess openssl;
    // A self-signed certificate for one day with an unencrypted key; without openssl the case is
    // skipped.
    openssl.start(QStringLiteral("openssl"), {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                                              QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-days"),
                                              QStringLiteral("1"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
                                              QStringLiteral("-keyout"), key, QStringLiteral("-out"), cert});
    if (!openssl.waitForFinished(60000) || openssl.exitCode() != 0)
        QSKIP("openssl could not make a certificate");
    // Secure on the site makes its cookies carry the Secure flag, checked on the answer below.
    m_site->setSecure(true);
    BarnServer secure(*m_site);
    QString error;
    const quint16 port = secure.listenOn(QHostAddress::LocalHost, 0, cert, key, &error);
    QVERIFY2(port != 0, qPrintable(error));
    // A key file that does not exist makes listenOn return 0.
    QCOMPARE(secure.listenOn(QHostAddress::LocalHost, 0, cert, keys.filePath(QStringLiteral("none")), &error), 0);

    QSslSocket socket;
    // The certificate is self-signed, so the client does not verify it.
    socket.setPeerVerifyMode(QSslSocket::VerifyNone);
    socket.connectToHostEncrypted(QStringLiteral("127.0.0.1"), port);
    QTRY_VERIFY_WITH_TIMEOUT(socket.isEncrypted(), 10000);
    socket.write("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    QByteArray received;
    QTRY_VERIFY_WITH_TIMEOUT((received += socket.readAll()).contains("</html>"), 10000);
    QVERIFY(received.startsWith("HTTP/1.1 200"));
    QVERIFY(received.contains("; Secure"));
}

void tst_barn::knownDeviceSignsInWhileTheNameIsLocked()
{
    // The phone where the person signed in before carries the signed device cookie.
    Reply answer;
    QVERIFY(!signIn(kPerson, kPin, &answer).isEmpty());
    // The device cookie is signed and longer than 100 bytes; the last Set-Cookie header carries it
    // as HttpOnly.
    const QByteArray device = "barn_device=" + answer.cookie("barn_device");
    QVERIFY(device.size() > 100);
    QVERIFY(answer.headersNamed("Set-Cookie").last().contains("HttpOnly"));
    // Strangers lock the name with five wrong PINs.
    for (int i = 0; i < 5; ++i)
        signIn(kPerson, QStringLiteral("0000"), &answer);
    QCOMPARE(answer.status, 429);
    QVERIFY(signIn(kPerson, kPin, &answer).isEmpty());
    QCOMPARE(answer.status, 429);
    // A forged device cookie (another signature, or another name's) counts for nothing.
    QByteArray forged = device;
    // The last character of the cookie is changed, so its signature no longer matches.
    forged[forged.size() - 1] = forged.back() == '0' ? '1' : '0';
    QVERIFY(signIn(kPerson, kPin, &answer, forged).isEmpty());
    QCOMPARE(answer.status, 429);
    // The right device cookie under another name does not sign in.
    QVERIFY(signIn(QStringLiteral("مريم"), kPin, &answer, device).isEmpty());
    // The known device is let in, also by the server started anew (the farm keeps the key).
    QVERIFY(!signIn(kPerson, kPin, &answer, device).isEmpty());
    QCOMPARE(answer.status, 303);
    // The server is dropped before the site it holds, then both are built anew on the same farm;
    // five wrong PINs are needed again to lock the name, and the device cookie is still accepted,
    // so its key is kept in the farm.
    m_server.reset();
    m_site = std::make_unique<BarnSite>(m_farm->db(), m_farm->engine(), m_farm->enrolments(), m_farm->people());
    m_site->setClock([this] { return m_now; });
    m_server = std::make_unique<BarnServer>(*m_site);
    QString error;
    m_port = m_server->listenOn(QHostAddress::LocalHost, 0, QString(), QString(), &error);
    for (int i = 0; i < 5; ++i)
        signIn(kPerson, QStringLiteral("0000"), &answer);
    QCOMPARE(answer.status, 429);
    QVERIFY(!signIn(kPerson, kPin, &answer, device).isEmpty());
    // Its own count is stricter: the third wrong PIN locks the device, the right one then too.
    signIn(kPerson, QStringLiteral("0000"), &answer, device);
    QCOMPARE(answer.status, 401);
    signIn(kPerson, QStringLiteral("0000"), &answer, device);
    QCOMPARE(answer.status, 401);
    signIn(kPerson, QStringLiteral("0000"), &answer, device);
    QCOMPARE(answer.status, 429);
    QVERIFY(signIn(kPerson, kPin, &answer, device).isEmpty());
    QCOMPARE(answer.status, 429);
    QVERIFY(traceText().contains(QStringLiteral("sign-in wrong PIN: ") + kPerson + QStringLiteral(" (known device)")));
}

void tst_barn::signInsWaitForNoPage()
{
    // Four wrong PINs for the name, then two sign-ins at once: the fifth wrong PIN is checked
    // (and locks the name), the other is refused at once as busy, never checked past the count.
    Reply answer;
    for (int i = 0; i < 4; ++i)
        signIn(kPerson, QStringLiteral("0000"), &answer);
    QCOMPARE(answer.status, 401);
    // One sign-in token serves both raw requests, so they differ only in the PIN.
    const QByteArray token = send(m_port, "GET", "/").cookie("barn_signin");
    const auto request = [&](const QString& pin) {
        const QByteArray body = form({{QStringLiteral("csrf"), QString::fromLatin1(token)},
                                      {QStringLiteral("name"), kPerson}, {QStringLiteral("pin"), pin}});
        return "POST /login HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\nCookie: barn_signin=" + token +
               "\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
               QByteArray::number(body.size()) + "\r\n\r\n" + body;
    };
    QTcpSocket first, second;
    first.connectToHost(QHostAddress::LocalHost, m_port);
    second.connectToHost(QHostAddress::LocalHost, m_port);
    QVERIFY(first.waitForConnected(2000) && second.waitForConnected(2000));
    first.write(request(QStringLiteral("0000")));
    // The short wait lets the server take the first request before the second arrives.
    QVERIFY(first.waitForBytesWritten(2000));
    QTest::qWait(30);
    second.write(request(kPin));
    QByteArray one, two;
    QTRY_VERIFY_WITH_TIMEOUT((one += first.readAll()).contains("</html>") && (two += second.readAll()).contains("</html>"), 10000);
    // The first, wrong, PIN is checked and locks the name with 429; the second, though right, is
    // answered 503 at once with the Persian retry text.
    QVERIFY2(one.startsWith("HTTP/1.1 429"), one.left(40).constData());
    QVERIFY2(two.startsWith("HTTP/1.1 503"), two.left(40).constData());
    QVERIFY(QString::fromUtf8(two).contains(QStringLiteral("لحظه اي ديگر دوباره امتحان كنيد")));
    // After both, the name stays locked for the right PIN.
    QVERIFY(signIn(kPerson, kPin, &answer).isEmpty());
    QCOMPARE(answer.status, 429);

    // The workers' queue is bounded: past it, a check is refused and never run.
    SignInWorkers workers(1, 1);
    int ran = 0;
    QSemaphore hold;
    QVERIFY(workers.submit([&] { hold.acquire(); return true; }, [&](bool) { ++ran; }));
    QVERIFY(workers.submit([] { return true; }, [&](bool) { ++ran; }));
    QVERIFY(!workers.submit([] { return true; }, [&](bool) { ++ran; }));
    hold.release();
    QTRY_COMPARE(ran, 2);
    QVERIFY(workers.submit([] { return true; }, [&](bool) { ++ran; }));
    QTRY_COMPARE(ran, 3);
}

void tst_barn::longerPinsCanBeRequired()
{
    QString error;
    // The least number of PIN digits is read from the Info settings; six is set here.
    QVERIFY(infosettings::write(m_farm->db(), QStringLiteral("Info"), QStringLiteral("BarnServer"), QStringLiteral("PinDigits"),
                                QStringLiteral("6"), QString(), &error));
    QCOMPARE(m_farm->people().leastPinDigits(), 6);
    // A five-digit PIN is then refused with a message that names 6, and six Persian digits are
    // accepted.
    QVERIFY(!m_farm->people().add(QStringLiteral("مريم"), QStringLiteral("12345"), &error));
    QVERIFY2(error.contains(u'6'), qPrintable(error));
    QVERIFY2(m_farm->people().add(QStringLiteral("مريم"), QStringLiteral("۱۲۳۴۵۶"), &error), qPrintable(error));
    // A PIN set up before keeps working.
    QVERIFY(!signIn().isEmpty());
}

void tst_barn::busyFarmIsToldInPersian()
{
    const QByteArray session = signIn();
    const QByteArray path = "/cow/" + body(6).toLatin1();
    const QList<QPair<QString, QString>> seen = seenOn(send(m_port, "GET", path, session));
    // The token and the seen fields are read before the lock is taken, so only the post waits on
    // it.
    const QByteArray token = hiddenValue(send(m_port, "GET", "/", session).text(), QStringLiteral("csrf")).toLatin1();
    const QString before = dump(m_farm->db());
    // The desktop holds the farm's write lock.
    {
        QSqlDatabase desktop = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("desktop"));
        desktop.setDatabaseName(m_folder->farmFile());
        QVERIFY(desktop.open());
        QSqlQuery hold(desktop);
        // BEGIN IMMEDIATE takes the write lock on the farm file from a second connection.
        QVERIFY(hold.exec(QStringLiteral("BEGIN IMMEDIATE")));
        QByteArray fields = form(QList<QPair<QString, QString>>{{QStringLiteral("csrf"), QString::fromLatin1(token)}} + seen);
        QTcpSocket phone;
        phone.connectToHost(QHostAddress::LocalHost, m_port);
        QElapsedTimer waited;
        waited.start();
        // The done is sent raw, so the case can serve another page while this request waits.
        phone.write("POST " + path + "/done HTTP/1.1\r\nHost: 127.0.0.1\r\nCookie: " + session +
                    "\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
                    QByteArray::number(fields.size()) + "\r\n\r\n" + fields);
        QTest::qWait(300);
        // Meanwhile another phone's pages are served at once.
        QElapsedTimer page;
        page.start();
        // A read of another cow's page is served within a second while the write waits.
        QCOMPARE(send(m_port, "GET", "/cow/" + body(8).toLatin1(), session).status, 200);
        QVERIFY2(page.elapsed() < 1000, qPrintable(QString::number(page.elapsed())));
        QByteArray answer;
        QTRY_VERIFY_WITH_TIMEOUT((answer += phone.readAll()).contains("</html>"), 10000);
        // After at least kWriteWaitMs, the post answers 503 with the Persian text and without
        // SQLite's own message.
        QVERIFY2(answer.startsWith("HTTP/1.1 503"), answer.left(40).constData());
        QVERIFY(waited.elapsed() >= BarnSite::kWriteWaitMs);
        const QString text = QString::fromUtf8(answer);
        QVERIFY(text.contains(QStringLiteral("دفتر در حال ذخيره است")));
        QVERIFY(!text.contains(QStringLiteral("database is locked")));
        // The lock is let go and the connection closed inside the block, so the name can be
        // removed once the handle is gone.
        QVERIFY(hold.exec(QStringLiteral("ROLLBACK")));
        desktop.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("desktop"));
    QCOMPARE(dump(m_farm->db()), before);
    // Pressed again once the office has saved: made.
    QCOMPARE(post(session, path + "/done", seen).status, 303);
    QCOMPARE(levelOf(body(6)), 2);
}

void tst_barn::traceIsSummarisedAndRotated()
{
    // Twenty wrong PINs lock the address; what it sends after costs a line a minute.
    Reply answer;
    // Twenty wrong PINs from one address lock it.
    for (int i = 0; i < 20; ++i)
        signIn(QStringLiteral("guess %1").arg(i), QStringLiteral("0000"), &answer);
    QCOMPARE(answer.status, 429);
    const qsizetype lines = traceText().count(u'\n');
    const QByteArray token = send(m_port, "GET", "/").cookie("barn_signin");
    const QByteArray fields = form({{QStringLiteral("csrf"), QString::fromLatin1(token)}, {QStringLiteral("name"), kPerson},
                                    {QStringLiteral("pin"), QStringLiteral("0000")}});
    // A hundred refused posts add one line: the first is written and the other 99 are counted.
    for (int i = 0; i < 100; ++i)
        QCOMPARE(send(m_port, "POST", "/login", "barn_signin=" + token, fields).status, 429);
    QCOMPARE(traceText().count(u'\n'), lines + 1);
    // 61 seconds later one more refused post writes two lines, the summary of the 99 and its own,
    // so the trace has 3 lines more than before.
    m_now += 61 * 1000;
    QCOMPARE(send(m_port, "POST", "/login", "barn_signin=" + token, fields).status, 429);
    const QString trace = traceText();
    QCOMPARE(trace.count(u'\n'), lines + 3);
    QVERIFY2(trace.contains(QStringLiteral("127.0.0.1 99 more in the minute, the last: sign-in refused, locked: ") + kPerson),
             qPrintable(trace.right(400)));

    // By size: a few files of a few MB, the newest lines in the trace's own file.
    BarnTrace file;
    // 9000 lines of about a thousand characters each, enough to fill several files.
    const QString line(1000, u'x');
    for (int i = 0; i < 9000; ++i)
        QVERIFY(file.write(m_now, QStringLiteral("127.0.0.1"), line + QString::number(i)));
    // The current file and each kept older one stay within kFileBytes, each older one fuller than
    // half, and no file past kKeptFiles is kept.
    QVERIFY(QFileInfo(BarnTrace::fileName()).size() <= BarnTrace::kFileBytes);
    for (int n = 1; n <= BarnTrace::kKeptFiles; ++n)
        QVERIFY(QFileInfo(BarnTrace::olderFileName(n)).size() <= BarnTrace::kFileBytes &&
                QFileInfo(BarnTrace::olderFileName(n)).size() > BarnTrace::kFileBytes / 2);
    QVERIFY(!QFileInfo::exists(BarnTrace::olderFileName(BarnTrace::kKeptFiles + 1)));
    // The newest line is in the trace's own file.
    QVERIFY(traceText().trimmed().endsWith(QStringLiteral("8999")));
}

void tst_barn::unwritableTraceFailsNothing()
{
    // The trace files cannot be written (a folder stands in each one's place).
    QFile::remove(BarnSite::traceFileName());
    // Both trace files are replaced by folders of the same name, so no trace line can be written.
    QFile::remove(QFileInfo(BarnSite::traceFileName()).dir().filePath(QStringLiteral("Try Do Sql.Txt")));
    QVERIFY(QDir().mkpath(BarnSite::traceFileName()));
    QVERIFY(QDir().mkpath(QFileInfo(BarnSite::traceFileName()).dir().filePath(QStringLiteral("Try Do Sql.Txt"))));
    const QByteArray session = signIn();
    QVERIFY(!session.isEmpty());
    const QByteArray path = "/cow/" + body(12).toLatin1();
    const Reply cow = send(m_port, "GET", path, session);
    QCOMPARE(cow.status, 200);
    // Signing in, reading a cow and a done all still work without the trace.
    QCOMPARE(post(session, path + "/done", seenOn(cow)).status, 303);
    QCOMPARE(levelOf(body(12)), 2);
    // The folders are removed so later cases can write their traces.
    QDir(BarnSite::traceFileName()).removeRecursively();
    QDir(QFileInfo(BarnSite::traceFileName()).dir().filePath(QStringLiteral("Try Do Sql.Txt"))).removeRecursively();
}

void tst_barn::httpAsPhonesSpeakIt_data()
{
    QTest::addColumn<QByteArray>("head");    // the request's head, the session's cookie as @
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("status");
    QTest::addColumn<bool>("hasBody");
    QTest::addColumn<bool>("closes");
    const QByteArray cow = "/cow/00031/done";
    // HEAD answers headers only on a connection kept open; Connection: close and HTTP/1.0 both
    // close after the body.
    QTest::newRow("HEAD: headers only") << QByteArray("HEAD / HTTP/1.1\r\nHost: 127.0.0.1\r\nCookie: @\r\n")
                                        << QByteArray() << QByteArray("200") << false << false;
    QTest::newRow("Connection: close") << QByteArray("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\nCookie: @\r\n")
                                       << QByteArray() << QByteArray("200") << true << true;
    QTest::newRow("HTTP/1.0") << QByteArray("GET / HTTP/1.0\r\nHost: 127.0.0.1\r\nCookie: @\r\n") << QByteArray()
                              << QByteArray("200") << true << true;
    QByteArray many = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    for (int i = 0; i < 99; ++i)
        many += "X-Extra-" + QByteArray::number(i) + ": " + QByteArray(20, 'v') + "\r\n";
    // 99 extra headers of modest size still get the page.
    QTest::newRow("99 more headers") << many + "Cookie: @\r\n" << QByteArray() << QByteArray("200") << true << false;
    // One header of 20000 bytes makes the head too big: 413 and the connection closes.
    QTest::newRow("head over the limit") << "GET / HTTP/1.1\r\nX-Big: " + QByteArray(20000, 'v') + "\r\n"
                                         << QByteArray() << QByteArray("413") << true << true;
    // A post from another origin, or from origin null, is refused with 403 and the connection
    // stays open.
    QTest::newRow("another origin") << "POST " + cow + " HTTP/1.1\r\nHost: 127.0.0.1\r\nOrigin: http://evil.example\r\n"
                                       "Content-Type: application/x-www-form-urlencoded\r\nCookie: @\r\n"
                                    << QByteArray("pro=1") << QByteArray("403") << true << false;
    QTest::newRow("origin null") << "POST " + cow + " HTTP/1.1\r\nHost: 127.0.0.1\r\nOrigin: null\r\n"
                                    "Content-Type: application/x-www-form-urlencoded\r\nCookie: @\r\n"
                                 << QByteArray("pro=1") << QByteArray("403") << true << false;
    // A post that is not a form is refused with 415.
    QTest::newRow("not a form") << "POST " + cow + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: text/plain\r\nCookie: @\r\n"
                                << QByteArray("pro=1") << QByteArray("415") << true << false;
    // Chunked bodies are not taken: 501, no body, and the connection closes.
    QTest::newRow("chunked") << QByteArray("POST /login HTTP/1.1\r\nHost: 127.0.0.1\r\nTransfer-Encoding: chunked\r\n")
                             << QByteArray("5\r\nhello\r\n0\r\n\r\n") << QByteArray("501") << false << true;
    // A line that is no request gets 400 and a close.
    QTest::newRow("no request") << QByteArray("HELLO\r\n") << QByteArray() << QByteArray("400") << false << true;
}

void tst_barn::httpAsPhonesSpeakIt()
{
    QFETCH(QByteArray, head);
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, status);
    QFETCH(bool, hasBody);
    QFETCH(bool, closes);
    const QByteArray session = signIn();
    const QString before = dump(m_farm->db());
    // The @ in the head becomes the "barn_session=<id>" cookie.
    head.replace("@", session);
    // Content-Length is added for any body not sent chunked.
    if (!body.isEmpty() && !head.contains("chunked"))
        head += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    bool closed = false;
    // A kept-alive answer is read for 1.5 seconds, since only a close or the time ends the
    // exchange.
    const QByteArray answer = exchange(m_port, head + "\r\n" + body, {}, closes ? 5000 : 1500, &closed);
    QVERIFY2(answer.startsWith("HTTP/1.1 " + status), answer.left(60).constData());
    // The declared length is read from the 12 bytes after the header name, up to the line end, and
    // compared with the bytes after the head.
    const qsizetype length = answer.mid(answer.indexOf("Content-Length: ") + 16, 12).split('\r').first().toLongLong();
    QCOMPARE(bodyOf(answer).size(), hasBody ? length : 0);
    QCOMPARE(closed, closes);
    // A page answered 200 to anything but HEAD must be the signed-in list, which shows the
    // person's name.
    if (status == "200")
        QVERIFY(head.startsWith("HEAD") || bodyOf(answer).contains(kPerson.toUtf8()));
    // None of these requests may change the farm.
    QCOMPARE(dump(m_farm->db()), before);
}

void tst_barn::connectionsAreBounded()
{
    const QByteArray session = signIn();
    // One kept-alive connection serves request after request: more than a MiB in all, each
    // request well within the limit (no count of a connection's bytes cuts it off).
    {
        QTcpSocket phone;
        phone.connectToHost(QHostAddress::LocalHost, m_port);
        QVERIFY(phone.waitForConnected(2000));
        // Each request carries a 4000-byte pad, so 300 of them send more than a MiB on one
        // connection.
        const QByteArray ask = "GET /cow/" + body(1).toLatin1() + " HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Pad: " +
                               QByteArray(4000, 'p') + "\r\nCookie: " + session + "\r\n\r\n";
        QByteArray received;
        for (int i = 0; i < 300; ++i) {
            phone.write(ask);
            const QDeadlineTimer deadline(5000);
            while (!(received += phone.readAll()).contains("</html>") && !deadline.hasExpired())
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            QVERIFY2(received.startsWith("HTTP/1.1 200"), received.left(40).constData());
            // What was read through the end of this page is dropped, so the next request's answer
            // is read from its start.
            received = received.mid(received.indexOf("</html>") + 8);
        }
        QCOMPARE(phone.state(), QAbstractSocket::ConnectedState);
    }
    // Tight limits: many connections holding unfinished requests neither starve a phone nor stay.
    BarnServer::Limits limits;
    limits.connections = 16;
    limits.idleMs = 600;
    limits.requestMs = 600;
    limits.heldBytes = 64 * 1024;
    m_server->setLimits(limits);
    std::vector<std::unique_ptr<QTcpSocket>> hostile;
    for (int i = 0; i < 40; ++i) {
        auto socket = std::make_unique<QTcpSocket>();
        socket->connectToHost(QHostAddress::LocalHost, m_port);
        QVERIFY(socket->waitForConnected(2000));
        socket->write("POST /login HTTP/1.1\r\nHost: x\r\nContent-Length: 8000\r\n\r\n" + QByteArray(6000, 'x'));
        hostile.push_back(std::move(socket));
        QCoreApplication::processEvents();
    }
    // Within 2 seconds the server holds 16 connections or fewer, and a phone's page is still
    // served.
    QTRY_VERIFY_WITH_TIMEOUT(m_server->connectionCount() <= 16, 2000);
    QCOMPARE(send(m_port, "GET", "/", session).status, 200);
    // Past the request time, nothing of them is held.
    QTRY_COMPARE_WITH_TIMEOUT(m_server->connectionCount(), 0, 5000);
    for (const auto& socket : hostile)
        QTRY_COMPARE_WITH_TIMEOUT(socket->state(), QAbstractSocket::UnconnectedState, 2000);
    // A kept-alive connection that asks nothing is closed after the idle time.
    QTcpSocket idle;
    idle.connectToHost(QHostAddress::LocalHost, m_port);
    QVERIFY(idle.waitForConnected(2000));
    // A connection that sends nothing is closed after the idle time.
    QTRY_COMPARE_WITH_TIMEOUT(idle.state(), QAbstractSocket::UnconnectedState, 3000);
}

void tst_barn::farmTextsKeepTheirDirection()
{
    // A body number and a protocol name with the controls that turn a line around.
    QSqlQuery query(m_farm->db());
    // The section number is given a right-to-left override in front of its digits.
    QVERIFY(query.exec(QStringLiteral("UPDATE CowStatus SET BCode = '\u202E12' WHERE Serial = '") + m_cows.serials.at(30) + u'\''));
    QVERIFY(m_farm->enrolments().recompute().ok());
    const QByteArray session = signIn();
    const QString first = send(m_port, "GET", "/", session).text();
    for (const QChar control : {QChar(0x202A), QChar(0x202B), QChar(0x202C), QChar(0x202D), QChar(0x202E), QChar(0x2066),
                                QChar(0x2067), QChar(0x2068), QChar(0x2069)})
        QVERIFY(!first.contains(control));
    // None of the direction controls reaches the page; the section number is shown inside a bdi
    // element.
    QVERIFY2(first.contains(QStringLiteral("<b>بهاربند <bdi>12</bdi></b>")), qPrintable(first));
    const QString cow = send(m_port, "GET", "/cow/" + body(1).toLatin1(), session).text();
    QVERIFY(cow.contains(QStringLiteral("<h1>دام <bdi>") + body(1) + QStringLiteral("</bdi></h1>")));
    // escaped drops the direction controls and escapes markup.
    QCOMPARE(barnpages::escaped(QStringLiteral("a\u2067b\u202Bc<")), QStringLiteral("abc&lt;"));
}

// ---------------------------------------------------------------- the desktop's window and the program

void tst_barn::desktopWindowSetsPeopleUp()
{
    // The desktop window lists the one person init added.
    TBarnPeopleForm form(m_farm->db(), m_farm->engine());
    QCOMPARE(form.names()->count(), 1);
    QCOMPARE(form.windowTitle(), QStringLiteral("كاربران بهاربند"));
    form.nameEdit()->setText(QStringLiteral("مريم"));
    form.pinEdit()->setText(QStringLiteral("۱۲۳۴۵"));
    // PINs that differ add no one, even though the two spell nearly the same digits.
    form.repeatEdit()->setText(QStringLiteral("12346"));
    form.addClick();
    QCOMPARE(form.names()->count(), 1);
    // Matching PINs, here in Persian digits, add the person and clear the PIN field; the stored
    // PIN verifies in ASCII digits.
    form.pinEdit()->setText(QStringLiteral("۱۲۳۴۵"));
    form.repeatEdit()->setText(QStringLiteral("۱۲۳۴۵"));
    form.addClick();
    QCOMPARE(form.names()->count(), 2);
    QVERIFY(form.pinEdit()->text().isEmpty());
    QCOMPARE(m_farm->people().verify(QStringLiteral("مريم"), QStringLiteral("12345")), BarnPeople::Check::Match);
    form.names()->setCurrentRow(0);
    // Removing the first row leaves one name and writes a status text.
    form.removeClick();
    QCOMPARE(form.names()->count(), 1);
    QVERIFY(!form.status()->text().isEmpty());
}

void tst_barn::desktopListShowsPhoneChanges()
{
    Program program;
    QVERIFY(program.dm()->isOpen());
    program.showMainWindow();
    QVERIFY(QTest::qWaitForWindowExposed(program.mainForm()));
    WorkListModel* list = program.dm()->TP_VWork();
    Enrolment enrolment;
    QVERIFY(m_farm->enrolments().findOpen(body(4), &enrolment).ok());
    // The level the desktop list shows for the enrolment, found by its ProID each time it is
    // asked.
    const auto levelShown = [&] { return list->record(list->rowOf(enrolment.proId)).value(QStringLiteral("PCurLevel")).toInt(); };
    program.mainForm()->setCurrentRow(list->rowOf(enrolment.proId));
    QCOMPARE(levelShown(), 1);

    const QByteArray session = signIn();
    const QByteArray path = "/cow/" + body(4).toLatin1();
    QCOMPARE(post(session, path + "/done", seenOn(send(m_port, "GET", path, session))).status, 303);
    // F5 reads the rows anew; the list stays on the cow.
    program.mainForm()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(program.mainForm()));
    // F5 reads the rows anew; the current row is kept on the same enrolment.
    QTest::keyClick(program.mainForm(), Qt::Key_F5);
    QTRY_COMPARE(levelShown(), 2);
    QCOMPARE(program.mainForm()->currentRow(), list->rowOf(enrolment.proId));

    // And so does the program when it is activated again (this advance is early: confirmed).
    QCOMPARE(post(session, path + "/done",
                  seenOn(send(m_port, "GET", path, session)) + QList<QPair<QString, QString>>{{QStringLiteral("confirm"), QStringLiteral("1")}})
                 .status,
             303);
    // The list still shows 2 until the program is activated.
    QCOMPARE(levelShown(), 2);
    // As the platform tells it when the user comes back from another program.
    emit qApp->applicationStateChanged(Qt::ApplicationActive);
    QTRY_COMPARE(levelShown(), 3);
}

void tst_barn::programRefusesOpenNetworkWithoutPeople()
{
    bool found = false;
    QString error;
    QVERIFY(m_farm->people().remove(kPerson, &found, &error));
    // The barn program's path, fixed at build time.
    const QString program = QStringLiteral(VETRILO_BARN);
    QProcess run;
    // Refused before anything listens: no person is set up.
    run.start(program, {QStringLiteral("--folder"), m_folder->path(), QStringLiteral("--listen"), QStringLiteral("0.0.0.0:0")});
    QVERIFY(run.waitForFinished(20000));
    QCOMPARE(run.exitCode(), 1);
    QVERIFY(run.readAllStandardError().contains("no person is set up"));
    // A PIN typed with Persian digits on standard input.
    run.start(program, {QStringLiteral("--folder"), m_folder->path(), QStringLiteral("--add-person"), QStringLiteral("علي")});
    // The PIN is read from standard input in Persian digits; the person verifies with the name in
    // its code page spelling and the PIN in ASCII digits.
    run.write(QStringLiteral("۸۶۴۲\n").toUtf8());
    run.closeWriteChannel();
    QVERIFY(run.waitForFinished(20000));
    QCOMPARE(run.exitCode(), 0);
    QCOMPARE(m_farm->people().verify(QStringLiteral("عل\u06CC"), QStringLiteral("8642")), BarnPeople::Check::Match);
    // Removing a name that does not exist exits with 1.
    run.start(program, {QStringLiteral("--folder"), m_folder->path(), QStringLiteral("--remove-person"), QStringLiteral("nobody")});
    QVERIFY(run.waitForFinished(20000));
    QCOMPARE(run.exitCode(), 1);
}

// QTEST_MAIN builds the application object for the case, which the desktop cases need for their
// windows.
QTEST_MAIN(tst_barn)
#include "tst_barn.moc"
