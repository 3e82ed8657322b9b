/*
 * Builds the barn site's HTML pages as complete strings, in Persian and right to left. Every page
 * goes through page(), which inlines the one style sheet; every post form goes through form(),
 * which adds the csrf token as a hidden field. Text from data is passed through escaped(), and
 * where it sits among Persian words, through isolated() as well. The section and cow paths made
 * here are the links the pages carry, and sectionOfPath() reads a section path part back.
 */
#include "barn/BarnPages.h"

#include <QCryptographicHash>
#include <QUrl>

namespace barnpages {

namespace {

// The title is escaped here, but the body is inserted as given, so callers must hand in markup
// they have already escaped.
QString page(const QString& title, const QString& body)
{
    return QStringLiteral("<!DOCTYPE html>\n<html lang=\"fa\" dir=\"rtl\"><head><meta charset=\"utf-8\">"
                          "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
                          "<title>") +
           escaped(title) + QStringLiteral("</title><style>") + styleSheet() +
           QStringLiteral("</style></head><body>") + body + QStringLiteral("</body></html>\n");
}

QString hidden(const QString& name, const QString& value)
{
    return QStringLiteral("<input type=\"hidden\" name=\"") + escaped(name) + QStringLiteral("\" value=\"") +
           escaped(value) + QStringLiteral("\">");
}

// The class name is inserted unescaped; the callers in this file pass only fixed literals.
QString form(const QString& action, const QByteArray& csrf, const QString& inner, const QString& cls = QString())
{
    return QStringLiteral("<form method=\"post\" action=\"") + escaped(action) + u'"' +
           (cls.isEmpty() ? QString() : QStringLiteral(" class=\"") + cls + u'"') + u'>' +
           hidden(QStringLiteral("csrf"), QString::fromLatin1(csrf)) + inner + QStringLiteral("</form>");
}

QString button(const QString& caption, const QString& cls = QString())
{
    return QStringLiteral("<button type=\"submit\"") +
           (cls.isEmpty() ? QString() : QStringLiteral(" class=\"") + cls + u'"') + u'>' + escaped(caption) +
           QStringLiteral("</button>");
}

// The bar at the top of a signed-in page: the person, the way home and the sign-out.
QString header(const QString& person, const QByteArray& csrf)
{
    // The sign-out is a post form with the token rather than a link, so it carries the csrf field
    // like every other change.
    return QStringLiteral("<header><a class=\"home\" href=\"/\">كار امروز</a><span class=\"who\">") +
           isolated(person) + QStringLiteral("</span>") +
           form(QStringLiteral("/logout"), csrf, button(QStringLiteral("خروج"), QStringLiteral("small")),
                QStringLiteral("out")) +
           QStringLiteral("</header>");
}

QString notice(const QString& text)
{
    // An empty text gives no paragraph at all, so pages without a notice show nothing in its
    // place.
    return text.isEmpty() ? QString() : QStringLiteral("<p class=\"notice\" role=\"status\">") + isolated(text) + QStringLiteral("</p>");
}

QString markClass(duemarks::Mark mark)
{
    // Every mark other than Overdue and Due, Soon included, gets the "soon" colour.
    switch (mark) {
    case duemarks::Mark::Overdue:
        return QStringLiteral("overdue");
    case duemarks::Mark::Due:
        return QStringLiteral("due");
    default:
        return QStringLiteral("soon");
    }
}

} // namespace

// Replaces the five HTML specials, so the result is usable in text and in quoted attributes; for
// example a<"b" gives a&lt;&quot;b&quot;. A NUL becomes U+FFFD. The bidirectional embedding,
// override and isolate controls are dropped, so data cannot reorder the page text around it.
QString escaped(const QString& text)
{
    QString out;
    out.reserve(text.size() + 16);
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'&': out += QStringLiteral("&amp;"); break;
        case u'<': out += QStringLiteral("&lt;"); break;
        case u'>': out += QStringLiteral("&gt;"); break;
        case u'"': out += QStringLiteral("&quot;"); break;
        case u'\'': out += QStringLiteral("&#39;"); break;
        case 0: out += QChar(0xFFFD); break;
        case 0x202A: case 0x202B: case 0x202C: case 0x202D: case 0x202E:
        case 0x2066: case 0x2067: case 0x2068: case 0x2069: break;
        default: out += c;
        }
    }
    return out;
}

// bdi keeps a value's own direction, such as a Latin name or a number in a right-to-left line,
// from reordering its neighbours; the text is escaped first.
QString isolated(const QString& text) { return QStringLiteral("<bdi>") + escaped(text) + QStringLiteral("</bdi>"); }

QString styleSheet()
{
    return QStringLiteral(
        "body{margin:0;font-family:Tahoma,'Noto Sans Arabic',sans-serif;font-size:19px;background:#f4f6f2;color:#1c2418}"
        "header{display:flex;align-items:center;gap:8px;padding:8px 12px;background:#2f5d34;color:#fff}"
        "header .home{color:#fff;font-weight:bold;text-decoration:none;padding:12px 4px}"
        "header .who{flex:1;text-align:left}"
        "main{padding:12px;max-width:560px;margin:auto}"
        "h1{font-size:24px;margin:8px 0 12px}h2{font-size:20px;margin:18px 0 6px;color:#2f5d34}"
        "h3{font-size:18px;margin:12px 0 4px}"
        "label{display:block;margin:14px 0 6px;font-weight:bold}"
        "input,select{width:100%;box-sizing:border-box;font-size:22px;padding:12px;min-height:56px;border:2px solid #7a8a72;border-radius:10px}"
        "button{width:100%;min-height:60px;margin-top:16px;font-size:22px;font-weight:bold;border:0;border-radius:12px;background:#2f5d34;color:#fff}"
        "button.small{width:auto;min-height:48px;margin:0;padding:0 16px;font-size:17px;background:#56715a}"
        "button.no{background:#8a8f86}button.exit{background:#9b3b2f}"
        "form.out{margin:0}"
        ".counts{display:flex;gap:6px}.counts span{flex:1;text-align:center;padding:8px 4px;border-radius:10px;font-size:15px}"
        ".counts b{display:block;font-size:26px}"
        ".overdue{background:#f7d4cf}.due{background:#fbe9b7}.soon{background:#dceedd}"
        "ul{list-style:none;margin:0;padding:0}"
        "li a{display:grid;grid-template-columns:1fr auto;gap:4px 8px;padding:12px;margin:6px 0;border-radius:10px;color:inherit;text-decoration:none}"
        "li a b{font-size:23px}li a small{grid-column:1/3;font-size:16px;color:#3d4a38}"
        ".notice{background:#fff8d6;border:2px solid #d9b84a;border-radius:10px;padding:12px}"
        ".error{background:#fbe1dd;border:2px solid #b9473a;border-radius:10px;padding:12px}"
        "dl{display:grid;grid-template-columns:auto 1fr;gap:8px 12px;background:#fff;padding:12px;border-radius:10px}"
        "dt{color:#56604f}dd{margin:0;font-weight:bold}"
        "table{width:100%;border-collapse:collapse;background:#fff;font-size:16px}td,th{border-bottom:1px solid #ccd3c6;padding:8px 4px;text-align:right}");
}

// The Base64 SHA-256 of the exact UTF-8 bytes that page() inlines; since both read styleSheet(),
// any edit to the sheet changes the digest with it.
QByteArray styleHash()
{
    return QCryptographicHash::hash(styleSheet().toUtf8(), QCryptographicHash::Sha256).toBase64();
}

QString cowPath(const QString& body)
{
    // Percent-encoding leaves only ASCII, so fromLatin1 loses nothing; for example the body "12 3"
    // gives /cow/12%203, and Persian letters become UTF-8 %XX bytes.
    return QStringLiteral("/cow/") + QString::fromLatin1(QUrl::toPercentEncoding(body));
}

QString signIn(const QByteArray& csrf, const QString& message)
{
    // The maxlength limits only hold in the browser; they are no check on what is posted.
    const QString inner =
        QStringLiteral("<label for=\"name\">نام</label><input id=\"name\" name=\"name\" autocomplete=\"username\" maxlength=\"50\" required>"
                       "<label for=\"pin\">رمز</label><input id=\"pin\" name=\"pin\" type=\"password\" inputmode=\"numeric\" autocomplete=\"current-password\" maxlength=\"8\" required>") +
        button(QStringLiteral("ورود"));
    // The error message is escaped but not isolated, unlike the data shown on signed-in pages.
    return page(QStringLiteral("ورود به ليست بهاربند"),
                QStringLiteral("<main><h1>ليست كار بهاربند</h1>") +
                    (message.isEmpty() ? QString() : QStringLiteral("<p class=\"error\" role=\"alert\">") + escaped(message) + QStringLiteral("</p>")) +
                    form(QStringLiteral("/login"), csrf, inner) + QStringLiteral("</main>"));
}

namespace {

QString counts(const int (&numbers)[3])
{
    QString out = QStringLiteral("<div class=\"counts\">");
    // numbers[i] is shown with the mark duemarks::kCounted[i], so both must use the same order.
    for (int i = 0; i < 3; ++i)
        out += QStringLiteral("<span class=\"") + markClass(duemarks::kCounted[i]) + QStringLiteral("\"><b>") +
               QString::number(numbers[i]) + QStringLiteral("</b>") + duemarks::symbol(duemarks::kCounted[i]) + u' ' +
               escaped(duemarks::caption(duemarks::kCounted[i])) + QStringLiteral("</span>");
    return out + QStringLiteral("</div>");
}

// An empty section is shown and routed as "-".
QString sectionName(const QString& section) { return section.isEmpty() ? QStringLiteral("-") : section; }

} // namespace

QString sectionPath(const QString& section)
{
    // Round-trips with sectionOfPath(): the empty section goes out as /section/- and "-" comes
    // back empty, so a section truly named "-" reads back as the empty one.
    return QStringLiteral("/section/") + QString::fromLatin1(QUrl::toPercentEncoding(sectionName(section)));
}

QString sectionOfPath(const QString& part) { return part == QStringLiteral("-") ? QString() : part; }

QString today(const QString& person, const QByteArray& csrf, const today::Sections& sections, const QString& noticeText)
{
    QString body = header(person, csrf) + QStringLiteral("<main><h1>كار امروز</h1>") + notice(noticeText) +
                   counts(sections.counts);
    // With no sections there is a sentence instead of a list, and the list's closing tag below is
    // written only when it was opened.
    if (sections.sections.isEmpty())
        body += QStringLiteral("<p>امروز كاري نيست.</p>");
    else
        body += QStringLiteral("<ul class=\"sections\">");
    for (const today::Section& s : sections.sections) {
        // The link takes the colour of the most urgent nonzero count, with index 0 treated as
        // overdue and 1 as due; for example counts {0, 2, 5} give "due".
        const duemarks::Mark first = s.counts[0] > 0 ? duemarks::Mark::Overdue
                                     : s.counts[1] > 0 ? duemarks::Mark::Due : duemarks::Mark::Soon;
        QStringList marks;
        // Only nonzero counts are listed; {0, 2, 5} gives the due symbol with 2 and the soon
        // symbol with 5, joined by " · ".
        for (int i = 0; i < 3; ++i)
            if (s.counts[i] > 0)
                marks.append(duemarks::symbol(duemarks::kCounted[i]) + u' ' + QString::number(s.counts[i]));
        body += QStringLiteral("<li><a class=\"") + markClass(first) + QStringLiteral("\" href=\"") +
                escaped(sectionPath(s.section)) + QStringLiteral("\"><b>بهاربند ") + isolated(sectionName(s.section)) +
                QStringLiteral("</b><span>") + QString::number(s.total()) + QStringLiteral("</span><small>") +
                marks.join(QStringLiteral(" · ")) + QStringLiteral("</small></a></li>");
    }
    if (!sections.sections.isEmpty())
        body += QStringLiteral("</ul>");
    return page(QStringLiteral("كار امروز"), body + QStringLiteral("</main>"));
}

QString section(const QString& person, const QByteArray& csrf, const QString& sectionText, const today::List& list)
{
    QString body = header(person, csrf) + QStringLiteral("<main><h1>بهاربند ") + isolated(sectionName(sectionText)) +
                   QStringLiteral("</h1>") + counts(list.counts);
    if (list.groups.isEmpty())
        body += QStringLiteral("<p>امروز كاري نيست.</p>");
    for (const today::Group& group : list.groups) {
        // An empty action is headed "-"; the number in brackets is the group's row count.
        body += QStringLiteral("<h3>") + isolated(group.action.isEmpty() ? QStringLiteral("-") : group.action) +
                QStringLiteral(" (") + QString::number(group.rows.size()) + QStringLiteral(")</h3><ul>");
        for (const today::Row& row : group.rows)
            body += QStringLiteral("<li><a class=\"") + markClass(row.mark) + QStringLiteral("\" href=\"") +
                    escaped(cowPath(row.body)) + QStringLiteral("\"><b>") + duemarks::symbol(row.mark) + u' ' +
                    isolated(row.body) + QStringLiteral("</b><span>") + isolated(row.dueDate) +
                    QStringLiteral("</span><small>") + isolated(row.proName) + QStringLiteral(" · مرحله ") +
                    QString::number(row.level) + QStringLiteral("</small></a></li>");
        body += QStringLiteral("</ul>");
    }
    // The raw section name is passed as the title, since page() escapes the title itself.
    return page(QStringLiteral("بهاربند ") + sectionName(sectionText), body + QStringLiteral("</main>"));
}

QString cow(const QString& person, const QByteArray& csrf, const Cow& cow, const QString& noticeText)
{
    QString body = header(person, csrf) + QStringLiteral("<main><h1>دام ") + isolated(cow.body) +
                   QStringLiteral("</h1>") + notice(noticeText);
    const Enrolment& e = cow.open;
    // proId 0 stands for no open enrolment: the page then offers neither the done form nor the
    // exit form, only the history.
    if (e.proId == 0) {
        body += QStringLiteral("<p>اين دام در پروتكل باز نيست.</p>");
    } else {
        // The terms are fixed literals and go in unescaped; only the values come from data.
        const auto row = [](const QString& term, const QString& value) {
            return QStringLiteral("<dt>") + term + QStringLiteral("</dt><dd>") + isolated(value) + QStringLiteral("</dd>");
        };
        body += QStringLiteral("<dl>") + row(QStringLiteral("پروتكل"), e.proName) +
                row(QStringLiteral("مرحله"), QString::number(e.level)) +
                row(QStringLiteral("كار اين مرحله"), e.lastAction) + row(QStringLiteral("شروع مرحله"), e.startCurActDate) +
                row(QStringLiteral("كار بعدي"), e.nextAction) + row(QStringLiteral("تاريخ كار بعدي"), cow.nextDate) +
                QStringLiteral("</dl>");
        // What the page showed: the change is made only while the enrolment still holds it.
        // (an exit does not depend on the due day).
        const QString seen = hidden(QStringLiteral("pro"), QString::number(e.proId)) +
                             hidden(QStringLiteral("level"), QString::number(e.level)) +
                             hidden(QStringLiteral("start"), e.startCurActDate);
        const QString path = cowPath(cow.body);
        body += form(path + QStringLiteral("/done"), csrf,
                     seen + hidden(QStringLiteral("due"), cow.nextDate) + button(QStringLiteral("انجام شد: مرحله بعد")));
        // The blank first option together with required makes the browser insist on a chosen
        // reason.
        QString options = QStringLiteral("<option value=\"\"></option>");
        for (const QString& reason : cow.reasons)
            options += QStringLiteral("<option>") + escaped(reason) + QStringLiteral("</option>");
        body += form(path + QStringLiteral("/out"), csrf,
                     seen + QStringLiteral("<label for=\"reason\">دليل خروج</label><select id=\"reason\" name=\"reason\" required>") +
                         options + QStringLiteral("</select>") + button(QStringLiteral("خروج از پروتكل"), QStringLiteral("exit")));
    }
    body += QStringLiteral("<h2>سابقه</h2>");
    if (cow.history.isEmpty()) {
        body += QStringLiteral("<p>-</p>");
    } else {
        body += QStringLiteral("<table><tr><th>پروتكل</th><th>ورود</th><th>مرحله</th><th>شروع مرحله</th><th>خروج</th></tr>");
        // An open enrolment has no out date and gets an empty exit cell; otherwise the date and
        // the reason share the cell.
        for (const cowhistory::Entry& h : cow.history)
            body += QStringLiteral("<tr><td>") + isolated(h.proName) + QStringLiteral("</td><td>") + isolated(h.inDate) +
                    QStringLiteral("</td><td>") + QString::number(h.level) + QStringLiteral("</td><td>") +
                    isolated(h.levelStart) + QStringLiteral("</td><td>") +
                    (h.outDate.isEmpty() ? QString() : isolated(h.outDate) + u' ' + isolated(h.outReason)) +
                    QStringLiteral("</td></tr>");
        body += QStringLiteral("</table>");
    }
    return page(QStringLiteral("دام ") + cow.body, body + QStringLiteral("</main>"));
}

QString confirm(const QString& person, const QByteArray& csrf, const QString& question, const QString& action,
                const Fields& fields, const QString& back)
{
    QString inner;
    // The original post's fields are replayed as hidden inputs, with confirm=1 added, so the
    // second post can be told from the first.
    for (const auto& [name, value] : fields)
        inner += hidden(name, value);
    inner += hidden(QStringLiteral("confirm"), QStringLiteral("1")) + button(QStringLiteral("بله"));
    // The "No" form is a plain get to back, carrying no token and changing nothing.
    return page(QStringLiteral("پرسش"), header(person, csrf) + QStringLiteral("<main><p class=\"notice\">") +
                                           isolated(question) + QStringLiteral("</p>") + form(action, csrf, inner) +
                                           QStringLiteral("<form method=\"get\" action=\"") + escaped(back) +
                                           QStringLiteral("\">") + button(QStringLiteral("خير"), QStringLiteral("no")) +
                                           QStringLiteral("</form></main>"));
}

QString message(const QString& person, const QByteArray& csrf, const QString& title, const QString& text,
                const QString& back)
{
    // An empty person gives a page without the signed-in header, for messages shown before or
    // without a sign-in.
    return page(title, (person.isEmpty() ? QString() : header(person, csrf)) + QStringLiteral("<main><h1>") +
                           isolated(title) + QStringLiteral("</h1><p class=\"error\" role=\"alert\">") + isolated(text) +
                           QStringLiteral("</p><form method=\"get\" action=\"") + escaped(back) + QStringLiteral("\">") +
                           button(QStringLiteral("بازگشت")) + QStringLiteral("</form></main>"));
}

} // namespace barnpages
