/*
 * Generates a reproducible demonstration farm. generateHerd draws body numbers, cows and their
 * status figures from one seeded Dice and writes Main, CowStatus and the veterinarian and
 * exit-reason comment lists in one transaction. generateEnrolments reads the protocol design, the
 * female cows and those lists back, then writes open and closed P_Work rows. createFarmFile makes
 * a fresh SQLite file, creates the suite objects and generates the herd. Dates are solar texts
 * counted back from one day by DaysBack. The order of Dice calls decides every value, so adding,
 * removing or moving any draw changes all later rows for the same seed.
 */
#include "data/DemoHerd.h"

#include "calendar/Clock.h"
#include "calendar/SolarDate.h"
#include "data/FarmSchema.h"
#include "data/Transaction.h"

#include <QFile>
#include <QHash>
#include <QList>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace farm {

namespace {

void setError(QString* error, const QString& text)
{
    // A null pointer means the caller wants no text; the call then does nothing.
    if (error)
        *error = text;
}

// Draws from a Mersenne twister with its own range mapping, so that a seed gives the same herd
// whatever the standard library's distributions do.
class Dice
{
public:
    explicit Dice(quint32 seed) : m_engine(seed) {}

    // A whole number from lo to hi, both included.
    int between(int lo, int hi)
    {
        if (hi <= lo)
            return lo;
        // The span is computed in 64 bits so that hi - lo + 1 cannot overflow int: the full int
        // range gives 2^32.
        const quint64 span = quint64(qint64(hi) - lo) + 1;
        // Multiplies the 32-bit draw by the span and keeps the high 32 bits, mapping [0, 2^32)
        // onto [0, span) without a modulo; for between(0, 99), a draw of 2^31 gives (2^31 * 100)
        // >> 32 = 50.
        return int(lo + qint64((quint64(m_engine()) * span) >> 32));
    }
    // True for `percent` of the 100 values 0..99, so chance(0) is never true and chance(100)
    // always is.
    bool chance(int percent) { return between(0, 99) < percent; }
    // An index drawn with the given weights.
    int weighted(std::initializer_list<int> weights)
    {
        int total = 0;
        for (int w : weights)
            total += w;
        // Subtracts each weight from the roll until it falls inside one; with {80, 10, 5, 5} a
        // roll of 85 becomes 5 after the first weight, and 5 < 10 gives index 1.
        int roll = between(0, total - 1);
        int index = 0;
        for (int w : weights) {
            if (roll < w)
                return index;
            roll -= w;
            ++index;
        }
        // With all weights zero, between(0, -1) returns 0, no weight exceeds it, and the last
        // index is returned.
        return index - 1;
    }

private:
    // The standard fixes mt19937's output sequence for a seed, so the draws are the same on every
    // platform.
    std::mt19937 m_engine;
};

// Solar date texts counted back from one day.
class DaysBack
{
public:
    explicit DaysBack(const QDate& today)
    {
        const QString text = solar::fromDate(today);
        // Zero is kept as the failure mark that isValid tests.
        m_today = solar::dayNumber(text).value_or(0);
        m_texts.push_back(text);
    }
    bool isValid() const { return m_today != 0; }
    const QString& ago(int days)
    {
        // Fills the cache one day at a time: index k holds the text for m_today - k, so ago(3) on
        // a fresh cache adds the texts for days 1, 2 and 3.
        while (int(m_texts.size()) <= days)
            m_texts.push_back(solar::fromDayNumber(m_today - qint64(m_texts.size())));
        // A negative offset gives today's text. The returned reference points into the vector, and
        // a later ago call that grows it can invalidate the reference; callers copy it at once.
        return m_texts.at(std::max(days, 0));
    }
    // A negative offset gives a null QVariant, so the column is written as NULL.
    QVariant agoOrNull(int days) { return days < 0 ? QVariant() : QVariant(ago(days)); }

private:
    qint64 m_today = 0;
    std::vector<QString> m_texts;
};

// Always returns false, so callers can end with `return fail(...)`.
bool fail(QString* error, const QSqlQuery& query)
{
    setError(error, query.lastError().text());
    return false;
}

bool bindAndExec(QSqlQuery& query, const QVariantList& values, QString* error)
{
    // Binds by position: the list must follow the placeholder order of the prepared statement.
    for (qsizetype i = 0; i < values.size(); ++i)
        query.bindValue(int(i), values.at(i));
    // Only when exec fails does fail run; the error text is set and false is returned.
    return query.exec() || fail(error, query);
}

// Texts of the suite's lists and figures.
const QString& female()
{
    // Built once on first use. The herd writes it, and generateEnrolments matches it with LIKE, so
    // both always see the same text.
    static const QString text = QStringLiteral("ماده");
    return text;
}
const QString& freemartin()
{
    static const QString text = QStringLiteral("فري مارتين ماده");
    return text;
}
const QString& pregnant()
{
    static const QString text = QStringLiteral("آبستن");
    return text;
}
const QString& vetList()
{
    static const QString text = QStringLiteral("دكتر");
    return text;
}
const QString& exitReasonList()
{
    static const QString text = QStringLiteral("علت خروج پروتكل");
    return text;
}

// A cow's status figures; values() gives them in the column order of the insert below.
struct StatusRow
{
    // Fields left unset stay null QVariants and are written as NULL.
    QVariant selcount, disB, disT, disLT, disZ, openDays, cowKind, lastBriding, dateLastBriding,
        talghihStatus, dateTalghih, lastTDate, tNum, dryStartDate, zDate, zSDate, zSittuation, milkDate, milk,
        bCode;

    // The serial comes first, then 20 figures, matching the 21 placeholders of the CowStatus
    // insert; a new field must be added to both.
    QVariantList values(const QString& serial) const
    {
        return {
            serial,      selcount,        disB,          disT,        disLT,     disZ, openDays,     cowKind,
            lastBriding, dateLastBriding, talghihStatus, dateTalghih, lastTDate, tNum, dryStartDate, zDate,
            zSDate,      zSittuation,     milkDate,      milk,        bCode};
    }
};

// An insemination history: the last service `lastAgo` days ago; pregnant or not.
void inseminate(StatusRow& s, Dice& dice, DaysBack& days, int lastAgo, int services, bool carrying)
{
    s.tNum = services;
    s.lastTDate = days.ago(lastAgo);
    s.disLT = lastAgo;
    if (carrying) {
        s.lastBriding = pregnant();
        s.talghihStatus = QStringLiteral("مثبت");
        s.dateTalghih = days.ago(lastAgo);
        // The check that found the pregnancy, a month or so after the service.
        s.dateLastBriding = days.ago(std::max(0, lastAgo - dice.between(30, 35)));
    } else if (lastAgo < 35) {
        s.lastBriding = QStringLiteral("تلقيح شده");
        s.talghihStatus = QStringLiteral("نامعلوم");
        s.dateLastBriding = days.ago(lastAgo);
    } else {
        s.lastBriding = QStringLiteral("باز");
        s.talghihStatus = QStringLiteral("منفي");
        // This branch needs lastAgo >= 35, so the negative check, 32 days after the service, lies
        // at least 3 days back.
        s.dateLastBriding = days.ago(lastAgo - 32);
    }
}

StatusRow cowStatus(Dice& dice, DaysBack& days, int parity, int age)
{
    StatusRow s;
    s.disB = age;
    // Twelve percent of cows get a high figure of 400 to 1500; the rest get 40 to 350.
    s.selcount = dice.chance(12) ? dice.between(400, 1500) : dice.between(40, 350);
    const int inMilk = dice.between(0, 420);
    s.disZ = inMilk;
    s.zDate = days.ago(inMilk);
    static const QString manners[] = {QStringLiteral("طبيعي"), QStringLiteral("سخت زا"),
                                      QStringLiteral("دوقلو"), QStringLiteral("سزارين")};
    s.zSittuation = manners[dice.weighted({80, 10, 5, 5})];
    // Three percent get a date 60 to 250 days before the calving.
    if (dice.chance(3))
        s.zSDate = days.ago(inMilk + dice.between(60, 250));
    // This is days in milk until a service that held resets it below.
    s.openDays = inMilk;
    s.tNum = 0;
    bool dry = false;
    // Cows under 45 days since calving count as fresh; of the others, 15% stay open and 85% have
    // been inseminated.
    if (inMilk < 45) {
        s.lastBriding = QStringLiteral("تازه زا");
        s.dateLastBriding = days.ago(inMilk);
    } else if (!dice.chance(85)) {
        s.lastBriding = QStringLiteral("باز");
        s.dateLastBriding = days.ago(inMilk);
    } else {
        // A cow carries about 280 days: a longer-ago service that held would have calved.
        const int lastAgo = dice.between(0, std::min(inMilk - 45, 280));
        // Allows one extra service per 21 days between day 45 and the last service, up to six in
        // all; inMilk 200 and lastAgo 50 give 105 / 21 = 5, so 1 to 6 services.
        const int services = 1 + dice.between(0, std::min(5, (inMilk - 45 - lastAgo) / 21));
        // The 35-day limit matches inseminate, which gives a pregnancy only after a check could
        // have been made.
        const bool carrying = lastAgo >= 35 && dice.chance(65);
        inseminate(s, dice, days, lastAgo, services, carrying);
        s.disT = inMilk - lastAgo;
        if (carrying) {
            s.openDays = inMilk - lastAgo;
            // Past 225 days carrying, the cow is dry, with the dry period starting 220 to 225 days
            // after the service; lastAgo 250 with a roll of 3 gives 27 days ago.
            if (lastAgo > 225) {
                dry = true;
                s.dryStartDate = days.ago(std::max(0, lastAgo - 220 - dice.between(0, 5)));
            }
        }
    }
    s.cowKind = dry ? QStringLiteral("خشك") : QStringLiteral("دوشا");
    // Pen codes: 6 for dry cows, 1 for fresh ones, 5 by default, refined by yield below.
    int pen = dry ? 6 : (inMilk < 45 ? 1 : 5);
    if (!dry) {
        // Monthly recording; the yield follows a lactation curve that peaks at two months.
        const int recordAgo = dice.between(0, 29);
        // A recording day before the calving is skipped: no milk figure is written and the pen
        // stays as set.
        if (recordAgo <= inMilk) {
            const int day = inMilk - recordAgo;
            // The peak rises 4 per parity up to the third, plus noise of ±4.
            const double peak = 30 + 4 * std::min(parity, 3) + dice.between(-4, 4);
            const double shape =
                day < 60 ? 0.75 + 0.25 * day / 60.0 : std::max(0.35, 1.0 - (day - 60) / 500.0);
            const double yield = std::round((peak * shape + dice.between(-20, 20) / 10.0) * 10) / 10;
            s.milkDate = days.ago(recordAgo);
            s.milk = yield;
            // After the fresh period the pen follows the yield: 30.4 falls in pen 3, and anything
            // below 20 goes to pen 5.
            if (inMilk >= 45)
                pen = yield >= 35 ? 2 : yield >= 28 ? 3 : yield >= 20 ? 4 : 5;
        }
    }
    s.bCode = pen;
    return s;
}

StatusRow youngStockStatus(Dice& dice, DaysBack& days, int age, bool canBreed)
{
    StatusRow s;
    s.disB = age;
    // Animals under 180 days are calves with pen 9; older ones are heifers with pen 8.
    s.cowKind = age < 180 ? QStringLiteral("گوساله") : QStringLiteral("تليسه");
    s.bCode = age < 180 ? 9 : 8;
    // Only breedable heifers from 420 days old are bred, 70% of them, and the last service falls
    // at least 400 days after birth.
    if (canBreed && age >= 420 && dice.chance(70)) {
        const int lastAgo = dice.between(0, std::min(age - 400, 250));
        const bool carrying = lastAgo >= 35 && dice.chance(70);
        inseminate(s, dice, days, lastAgo, 1 + dice.between(0, 2), carrying);
        if (carrying)
            s.bCode = 7;
    }
    return s;
}

// Males get only an age, a kind and pen 10; their other figures stay NULL.
StatusRow maleStatus(int age)
{
    StatusRow s;
    s.disB = age;
    s.cowKind = age < 180 ? QStringLiteral("گوساله نر") : QStringLiteral("گاو نر");
    s.bCode = 10;
    return s;
}

bool writeLists(QSqlDatabase db, QString* error)
{
    // Invented names; the last veterinarian has left the farm and is no longer offered.
    const QStringList vets = {QStringLiteral("دكتر مرادي"),  QStringLiteral("دكتر كريمي"),
                              QStringLiteral("دكتر صالحي"),  QStringLiteral("دكتر نوروزي"),
                              QStringLiteral("دكتر فرهادي"), QStringLiteral("دكتر قاسمي")};
    // The first reason closes a protocol that ran to its end. The last one was left blank by
    // whoever kept the list: the choice lists show it as "-".
    const QStringList reasons = {QStringLiteral("پايان دوره درمان"),
                                 QStringLiteral("آبستن شد"),
                                 QStringLiteral("عدم پاسخ به درمان"),
                                 QStringLiteral("فروش دام"),
                                 QStringLiteral("تلف شد"),
                                 QStringLiteral("انتقال به پروتكل ديگر"),
                                 QStringLiteral("حذف از گله"),
                                 QStringLiteral(" ")};
    QSqlQuery comment(db);
    if (!comment.prepare(
            QStringLiteral("INSERT INTO FrComments (GroupSec, IsActive, Comment) VALUES (?, ?, ?)")))
        return fail(error, comment);
    // Every veterinarian is active except the last one, whose IsActive is 0.
    for (qsizetype i = 0; i < vets.size(); ++i)
        if (!bindAndExec(comment, {vetList(), i + 1 < vets.size() ? 1 : 0, vets.at(i)}, error))
            return false;
    // All reasons are active, the blank one too. generateEnrolments drops blank texts and uses the
    // first reason for completed protocols, so the list order matters.
    for (const QString& reason : reasons)
        if (!bindAndExec(comment, {exitReasonList(), 1, reason}, error))
            return false;
    // Info holds no comment group and no group counter yet: the tool records both lists as
    // groups the first time it fills a choice list from them.
    return true;
}

} // namespace

bool generateHerd(QSqlDatabase db, const HerdOptions& options, QString* error)
{
    // An invalid option date falls back to the program clock's today.
    DaysBack days(options.today.isValid() ? options.today : appclock::today());
    if (!days.isValid()) {
        setError(error, QStringLiteral("no solar date for the herd's day"));
        return false;
    }
    Dice dice(options.seed);
    // A negative count is treated as zero, which writes only the lists.
    const int count = std::max(options.cows, 0);

    // Body numbers: mostly unused ones; a few are given again, and the earlier holder of a
    // number given again has left the herd.
    std::vector<int> bodies(count);
    std::vector<int> repeats(count);
    QHash<int, int> uses;
    QHash<int, int> lastHolder;
    for (int i = 0; i < count; ++i) {
        int body = -1;
        // After the first 20 cows, 3% reuse a number already drawn.
        if (i >= 20 && dice.chance(3)) {
            body = bodies[dice.between(0, i - 1)];
        } else {
            // Up to 40 tries for an unused number in 1..99999; if all fail, an earlier cow's
            // number is reused.
            for (int attempt = 0; attempt < 40 && body < 0; ++attempt) {
                const int candidate = dice.between(1, 99999);
                if (!uses.contains(candidate))
                    body = candidate;
            }
            if (body < 0)
                body = bodies[dice.between(0, i - 1)];
        }
        bodies[i] = body;
        // Counts earlier holders of the number: the first holder gets 0, the second 1.
        repeats[i] = uses[body]++;
        // The highest index wins; any earlier holder gets Existcode 2 or 3 below.
        lastHolder[body] = i;
    }

    // Every early return below leaves before commit() is reached.
    Transaction transaction(db);
    if (!transaction.isOpen()) {
        setError(error, db.lastError().text());
        return false;
    }
    QSqlQuery cow(db);
    if (!cow.prepare(
            QStringLiteral("INSERT INTO Main (Serial, Body, BodyRepeate, Existcode, Sex, MilkPeriod, "
                           "BirthDate) VALUES (?, ?, ?, ?, ?, ?, ?)")))
        return fail(error, cow);
    QSqlQuery status(db);
    if (!status.prepare(QStringLiteral(
            "INSERT INTO CowStatus (Serial, Selcount, DisB, DisT, DisLT, DisZ, OpenDays, CowKind, "
            "LastBriding, DateLastBriding, TalghihStatus, DateTalghih, LastTDate, TNum, DryStartDate, "
            "ZDate, ZSDate, ZSittuation, MilkAmountSumDate, MilkAmountSum, BCode) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")))
        return fail(error, status);

    const QString male = QStringLiteral("نر");
    for (int i = 0; i < count; ++i) {
        const QString serial = QString::number(100001 + i);
        // Weights 62/30/5/3 give Existcode 0 to 3.
        int existcode = dice.weighted({62, 30, 5, 3});
        if (lastHolder.value(bodies[i]) != i)
            existcode = 2 + dice.between(0, 1);
        // Index 0 is female (90), 1 male (7), 2 freemartin (3); only females draw a parity, and
        // parity 0 means not yet calved.
        const int sexRoll = dice.weighted({90, 7, 3});
        const QString& sex = sexRoll == 0 ? female() : sexRoll == 1 ? male : freemartin();
        const int parity = sexRoll == 0 ? dice.weighted({35, 22, 17, 12, 7, 4, 2, 1}) : 0;

        int age = 0;
        StatusRow row;
        if (sexRoll == 1) {
            age = dice.between(5, 700);
            row = maleStatus(age);
        } else if (parity == 0) {
            // Freemartins live up to 900 days and are never bred.
            age = dice.between(20, sexRoll == 0 ? 820 : 900);
            row = youngStockStatus(dice, days, age, sexRoll == 0);
        } else {
            // Age grows 380 days per parity; parity 2 gives 1440 to 1740 days.
            age = 680 + 380 * parity + dice.between(0, 300);
            row = cowStatus(dice, days, parity, age);
        }
        // Body numbers are zero-padded to five digits: 42 becomes "00042".
        const QString body = QStringLiteral("%1").arg(bodies[i], 5, 10, QLatin1Char('0'));
        if (!bindAndExec(cow, {serial, body, repeats[i], existcode, sex, parity, days.ago(age)}, error) ||
            !bindAndExec(status, row.values(serial), error))
            return false;
    }
    // Releases both statements before the list inserts and the commit.
    cow.finish();
    status.finish();
    if (!writeLists(db, error))
        return false;
    if (!transaction.commit()) {
        setError(error, db.lastError().text());
        return false;
    }
    return true;
}

namespace {

struct Level
{
    int level = 0;
    int days = 0;
    QString action;
};

// Each protocol's levels from its first, following level + 1 as the tool does; a level after a
// gap in the numbers is never reached.
bool readProtocols(QSqlDatabase db, QList<QList<Level>>* protocols, QStringList* names, QString* error)
{
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("SELECT ProName, PLevel, PDays, PAct FROM P_ProtocolDesign "
                                   "ORDER BY ProName, PLevel")))
        return fail(error, query);
    QString name;
    QList<Level> levels;
    // Stores the protocol gathered so far, if any, under its name.
    auto flush = [&] {
        if (!levels.isEmpty()) {
            protocols->append(levels);
            names->append(name);
        }
        levels.clear();
    };
    while (query.next()) {
        const QString rowName = query.value(0).toString();
        const Level level{query.value(1).toInt(), query.value(2).toInt(), query.value(3).toString()};
        // A new name, or the very first row, starts a protocol at its lowest level, given the
        // ORDER BY.
        if (rowName != name || levels.isEmpty()) {
            flush();
            name = rowName;
            levels.append(level);
        } else if (level.level == levels.last().level + 1) {
            levels.append(level);
        }
    }
    flush();
    return true;
}

bool readTexts(QSqlQuery& query, const QString& statement, const QVariantList& values, QStringList* texts,
               QString* error)
{
    // Each call prepares anew, so one query object serves several statements; finish() releases
    // the result before the next one.
    if (!query.prepare(statement))
        return fail(error, query);
    if (!bindAndExec(query, values, error))
        return false;
    while (query.next())
        texts->append(query.value(0).toString());
    query.finish();
    return true;
}

} // namespace

bool generateEnrolments(QSqlDatabase db, int count, quint32 seed, QString* error)
{
    DaysBack days(appclock::today());
    if (!days.isValid()) {
        setError(error, QStringLiteral("no solar date for today"));
        return false;
    }
    QList<QList<Level>> protocols;
    QStringList names;
    if (!readProtocols(db, &protocols, &names, error))
        return false;
    if (protocols.isEmpty()) {
        setError(error, QStringLiteral("P_ProtocolDesign holds no protocol"));
        return false;
    }

    QSqlQuery query(db);
    QStringList females;
    QStringList present;
    QStringList vets;
    QStringList reasons;
    const QString commentList =
        QStringLiteral("SELECT Comment FROM FrComments WHERE GroupSec = ? AND IsActive = 1 "
                       "AND trim(Comment) <> '' ORDER BY rowid");
    // The % on both sides matches any Sex text that contains female()'s text.
    const QString femaleLike = u'%' + female() + u'%';
    if (!readTexts(query, QStringLiteral("SELECT Serial FROM Main WHERE Sex LIKE ? ORDER BY Serial"),
                   {femaleLike}, &females, error) ||
        !readTexts(
            query,
            QStringLiteral("SELECT Serial FROM Main WHERE Sex LIKE ? AND Existcode < 2 AND Serial NOT IN "
                           "(SELECT Serial FROM P_Work WHERE POutDate IS NULL OR trim(POutDate) = '') "
                           "ORDER BY Serial"),
            {femaleLike}, &present, error) ||
        !readTexts(query, commentList, {vetList()}, &vets, error) ||
        !readTexts(query, commentList, {exitReasonList()}, &reasons, error))
        return false;
    if (females.isEmpty()) {
        setError(error, QStringLiteral("the herd has no female cow"));
        return false;
    }
    // Entries store empty texts, not NULL, where they have nothing to say.
    const QString empty = QStringLiteral("");
    // A one-entry empty list keeps the index draws below from hitting an empty list.
    if (vets.isEmpty())
        vets.append(empty);
    if (reasons.isEmpty())
        reasons.append(empty);

    Dice dice(seed);
    // Open enrolments: half of a small demonstration set, a sixth or so of a large history.
    count = std::max(count, 0);
    // Up to 400, half are open; above that, 15% with at least 200. For 1000 this gives 150, raised
    // to 200; for 3000, 450. It is then capped by the number of eligible cows.
    const int wanted = count <= 400 ? count / 2 : std::max(200, count * 15 / 100);
    const int open = std::min<int>(wanted, int(present.size()));
    // Partial Fisher–Yates shuffle: the first `open` entries become a random sample with no
    // repeats, so each open enrolment has its own cow.
    for (int i = 0; i < open; ++i)
        present.swapItemsAt(i, dice.between(i, int(present.size()) - 1));

    Transaction transaction(db);
    if (!transaction.isOpen()) {
        setError(error, db.lastError().text());
        return false;
    }
    QSqlQuery insert(db);
    if (!insert.prepare(
            QStringLiteral("INSERT INTO P_Work (ProName, Serial, PCurLevel, PInDate, PDoc, StartCurActDate, "
                           "PLastAct, PNextAct, "
                           "NextLvlDays, POutDate, POutResone) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")))
        return fail(error, insert);

    const QString blanks = QStringLiteral("   ");
    for (int i = 0; i < count; ++i) {
        const bool isOpen = i < open;
        const int p = dice.between(0, int(protocols.size()) - 1);
        const QList<Level>& levels = protocols.at(p);
        const int last = int(levels.size()) - 1;
        // Seventy percent of closed enrolments ran to the end; they sit at the last level with the
        // first reason.
        const bool completed = !isOpen && dice.chance(70);
        int at = last;
        // An open enrolment stays before the last level nine times in ten; a one-level protocol is
        // always at level index 0.
        if (isOpen && last > 0 && !dice.chance(10))
            at = dice.between(0, last - 1);
        else if (!isOpen && !completed)
            at = dice.between(0, last);
        const Level& current = levels.at(at);
        const Level* next = at < last ? &levels.at(at + 1) : nullptr;
        // The day offset of the current level from the first one, used to date the entry further
        // back.
        const int intoProtocol = current.days - levels.first().days;
        // Most cows start at the first level; a few were entered straight at a later one.
        const bool enteredHere = at == 0 || dice.chance(10);

        int levelAgo = 0;
        QVariant outDate;
        QString reason = empty;
        if (isOpen) {
            // Most open levels started 0 to 3 days ago; one in ten started 4 to 12 days ago.
            levelAgo = dice.chance(10) ? dice.between(4, 12) : dice.between(0, 3);
            const int form = dice.weighted({80, 15, 5});
            // Every POutDate form used here (80% empty, 15% NULL, 5% blanks) is what the
            // eligible-cow query counts as still open.
            outDate = form == 0 ? QVariant(empty) : form == 1 ? QVariant() : QVariant(blanks);
        } else {
            // Closed within the last 900 days, with the level starting 0 to 3 days before leaving.
            const int outAgo = dice.between(0, 900);
            levelAgo = outAgo + dice.between(0, 3);
            outDate = days.ago(outAgo);
            reason = completed ? reasons.first() : reasons.at(dice.between(0, int(reasons.size()) - 1));
        }
        // With level days 0, 3 and 10, at = 2, levelAgo 2 and entry at the first level, the entry
        // is 2 + 10 = 12 days ago.
        const int inAgo = enteredHere ? levelAgo : levelAgo + intoProtocol;
        // The entry stores the day of the level entered at; an advance the day of the level after.
        QString nextDays = empty;
        if (enteredHere)
            nextDays = QString::number(current.days);
        else if (next)
            nextDays = QString::number(next->days);
        // Closed enrolments may pick any female, including cows with open or repeated enrolments.
        const QString& serial = isOpen ? present.at(i) : females.at(dice.between(0, int(females.size()) - 1));
        const QVariantList row = {names.at(p),
                                  serial,
                                  current.level,
                                  days.ago(inAgo),
                                  vets.at(dice.between(0, int(vets.size()) - 1)),
                                  days.ago(levelAgo),
                                  current.action,
                                  next ? next->action : empty,
                                  nextDays,
                                  outDate,
                                  reason};
        if (!bindAndExec(insert, row, error))
            return false;
    }
    insert.finish();
    if (!transaction.commit()) {
        setError(error, db.lastError().text());
        return false;
    }
    return true;
}

bool createFarmFile(const QString& path, const HerdOptions& options, QString* error)
{
    // Any existing file is deleted first so that the schema is made on an empty file.
    QFile::remove(path);
    const QString name = QStringLiteral("farm-file");
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        ok = db.open();
        if (!ok && error)
            *error = QStringLiteral("cannot create ") + path;
        // Short-circuits: nothing is created or generated once the open or the schema step fails.
        ok = ok && createSuiteObjects(db, error) && generateHerd(db, options, error);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

} // namespace farm
