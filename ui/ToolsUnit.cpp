/*
 * Holds the services every window shares and registers the last constructed instance for
 * instance(). Message and question boxes go through Dialogs with a callback that shows a
 * right-to-left QMessageBox through boxstack; while the program's end is requested, ShowMsg and
 * ShowExceptMsg pass a callback that does nothing instead. SQL helpers run on the connection named
 * by setServerConnection, so that call must come before them. Failures are written to trace files
 * in the folder that FormCreate makes, and posted to the LogBoard while it is showing. The wait
 * box, the return parameters and today's solar date are state kept on the object between calls.
 */
#include "ui/ToolsUnit.h"

#include "calendar/Clock.h"
#include "calendar/SolarDate.h"
#include "platform/Platform.h"
#include "services/AppControl.h"
#include "ui/BoxStack.h"
#include "services/DatePicking.h"
#include "ui/SavedFiles.h"
#include "ui/Dialogs.h"
#include "services/FieldDefaults.h"
#include "services/InfoSettings.h"
#include "services/LogBoard.h"
#include "services/Paths.h"
#include "services/ScriptText.h"
#include "services/SqlFailure.h"
#include "services/SqlText.h"
#include "services/TextFile.h"
#include "ui/WindowLook.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QScreen>
#include <QStyle>
#include <QLabel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

// Set by each constructor and cleared only by the destructor of the object it still points to, so
// instance() is null before the first construction and after that object is gone.
TTools* g_instance = nullptr;

// Handed to platform::activateKeyboardLayout by both FormCreate and SwitchToFarsi.
const char kPersianLayout[] = "00000429";

// Heads the engine's own message in the box text built by withSystemMessage, and is the key of
// that message's row in postFailure.
const QString kSystemMessageCaption = QStringLiteral("پيام اصلي سيستم :");

// Used by the InQuery dialog, whose layout units are measured from this font.
QFont arabicFont(int pointSize) { return ui::windowFont(QFont(QStringLiteral("Tahoma"), pointSize)); }

// A standard box, right-to-left, with the given caption and one button per text.
void prepareBox(QMessageBox& box, const QString& caption, const QString& text)
{
    // Plain text format keeps markup-like characters in a message from being read as rich text,
    // and the text goes through boxstack::shownText before it is shown.
    box.setWindowTitle(caption);
    box.setText(boxstack::shownText(text));
    box.setLayoutDirection(Qt::RightToLeft);
    box.setTextFormat(Qt::PlainText);
}

// The information and error boxes: a beep, then one button "back" that answers Enter and Esc.
void showBackBox(QMessageBox::Icon icon, const QString& caption, const QString& text)
{
    // The box's result is not read: the one AcceptRole button is both the default and the escape
    // button, so Enter, Esc and a click all just close it.
    platform::beep();
    QMessageBox box(icon, caption, text);
    prepareBox(box, caption, text);
    QPushButton* back = box.addButton(QStringLiteral("بازگشت"), QMessageBox::AcceptRole);
    box.setDefaultButton(back);
    box.setEscapeButton(back);
    boxstack::exec(box);
}

// Only the space character is dropped. For "  \tSELECT x" the tab stays in front, so
// startsWithSelect is false for the result.
QString leftTrimBlanks(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() && text.at(i) == u' ')
        ++i;
    return text.mid(i);
}

// Compares the first six characters without regard to case, so "select" and "Selected" both match.
// A text shorter than six characters never matches.
bool startsWithSelect(const QString& text) { return text.left(6).toUpper() == QLatin1String("SELECT"); }

// Replaces a trace file in the trace folder; a failed write is shown with the system's reason.
bool writeTrace(TTools& tools, const QString& name, const QStringList& lines)
{
    // Returns false after the error box has been shown. ExecSql and DoScriptFromfile ignore the
    // result, while DoSqlAndReturnParameters skips running its statement when the trace cannot be
    // written.
    const QString path = paths::traceFile(name);
    QString error;
    if (textfile::writeLines(path, lines, &error))
        return true;
    tools.ShowWriteError(path, error);
    return false;
}

} // namespace

// The fifty empty return parameters make ReturnParams()[0] to [49] readable before any
// DoSqlAndReturnParameters call.
TTools::TTools(QObject* parent)
    : QObject(parent)
{
    g_instance = this;
    for (int i = 0; i < 50; ++i)
        m_returnParams.append(QString());
}

TTools::~TTools()
{
    // The wait box has no parent, so it would outlive this object if it were not closed here.
    ShowBoxClose();
    if (g_instance == this)
        g_instance = nullptr;
}

TTools* TTools::instance() { return g_instance; }

// Switches the keyboard layout, fixes today's solar date, resets the return parameters to fifty
// empty entries and makes the trace folder.
void TTools::FormCreate()
{
    // Dates are written "dd/mm/yyyy" and times "HH:mm:ss" wherever the tool formats them.
    platform::activateKeyboardLayout(QString::fromLatin1(kPersianLayout));
    refreshFarsiToday();
    m_returnParams.clear();
    for (int i = 0; i < 50; ++i)
        m_returnParams.append(QString());
    QDir().mkpath(paths::traceFolder()); // a failure shows later, when a trace file is written
}

// The clock's date is formatted as dd/MM/yyyy because that is the text ToFarsiDate converts. The
// value is kept until this is called again, so it does not change at midnight on its own.
void TTools::refreshFarsiToday() { m_farsiTodayText = ToFarsiDate(appclock::today().toString(QStringLiteral("dd/MM/yyyy"))); }

void TTools::setServerConnection(const QString& connectionName, sqltext::TextLiterals literals)
{
    m_connectionName = connectionName;
    m_literals = literals;
}

// With open set to false, no attempt is made to open the connection here. An unknown name gives an
// invalid database, and every query on it then fails.
QSqlDatabase TTools::ServerConnection() const { return QSqlDatabase::database(m_connectionName, false); }

void TTools::setBoard(LogBoard* board) { m_board = board; }

LogBoard* TTools::board() const { return m_board; }

// ---------------------------------------------------------------- boxes

void TTools::ShowMsg(const QString& message)
{
    const QString caption = QStringLiteral("پيام");
    // Either way the call returns only after Dialogs is done, and the text is the same.
    if (appcontrol::endRequested()) { // the program is on its way out: nothing waits for the user
        Dialogs::message(Dialogs::Kind::Information, caption, message, [] {});
        return;
    }
    Dialogs::message(Dialogs::Kind::Information, caption, message,
                     [&] { showBackBox(QMessageBox::Information, caption, message); });
}

QString TTools::exceptMessageText(const QString& message, const QString& systemMessage)
{
    QString m = message;
    // Only the statement is cut: a 450-character message keeps its first 300 characters, then a
    // line break and the notice. The system message is kept whole.
    if (m.size() > 300)
        m = m.left(300) + u'\r' + QStringLiteral("(بدليل طولاني بودن ادامه دستور نمايش داده نمي شود)");
    return withSystemMessage(m, systemMessage);
}

// The text is laid out as the explained message, a line break, a rule of 37 underscores, two line
// breaks, the caption, a line break, and the system message.
QString TTools::withSystemMessage(const QString& message, const QString& systemMessage)
{
    // A fault the user can act on (read-only, busy, gone, full) is said in words of the program.
    return sqlfailure::explained(message, systemMessage) + u'\r' + QString(37, u'_') + QStringLiteral("\r\r") + kSystemMessageCaption + u'\r' + systemMessage;
}

void TTools::ShowExceptMsg(const QString& message, const QString& systemMessage)
{
    const QString caption = QStringLiteral("خطا");
    const QString text = exceptMessageText(message, systemMessage);
    if (appcontrol::endRequested()) {
        Dialogs::message(Dialogs::Kind::Error, caption, text, [] {});
        return;
    }
    Dialogs::message(Dialogs::Kind::Error, caption, text, [&] { showBackBox(QMessageBox::Critical, caption, text); });
}

QString TTools::writeErrorMessage(const QString& path)
{
    // Native separators make the path appear with backslashes on Windows.
    return QStringLiteral("خطا در ذخيره سازي فايل \r") + QDir::toNativeSeparators(path);
}

void TTools::ShowWriteError(const QString& path, const QString& reason)
{
    ShowExceptMsg(writeErrorMessage(path), reason);
}

QString TTools::defaultsFile(const QString& name)
{
    // The path is only right when programFolder ends with a separator, since "ini/" is appended
    // directly.
    return paths::programFolder() + QStringLiteral("ini/") + name + QStringLiteral(".Ini");
}

bool TTools::readDefaults(const QString& path, QStringList* lines)
{
    QString error;
    if (textfile::readLines(path, lines, &error))
        return true;
    // The path itself is the box's message, with the reader's error below it as the system
    // message.
    ShowExceptMsg(QDir::toNativeSeparators(path), error);
    return false;
}

bool TTools::LoadDefField(fielddefaults::Row& row, const QString& name)
{
    const QString path = defaultsFile(name);
    // A missing file leaves the row untouched. The result is true whether the user declines or the
    // empty file is made, and false only when that file cannot be written.
    if (!QFileInfo::exists(path)) {
        const QString question = QStringLiteral("فايل مقادير زير كه براي اين بخش ميتواند وجود داشته باشد پيدا نشد \r") +
                                 QDir::toNativeSeparators(path) + QStringLiteral("آيا تمايل داريد وجود آن در دفعات ديگر كنترل نشود؟") +
                                 u'\r' + QStringLiteral("با جواب بله ديگر اين پيام را مشاهده نخواهيد كرد");
        // Any answer other than Yes, including a closed box, leaves the file absent, so the same
        // question comes up on the next load.
        if (AskYesNo(question) != Dialogs::Yes)
            return true;
        // The empty file records the answer. Its folder is made with it: the answer is not to be
        // asked for again because a folder was missing; when it cannot be made, the write below
        // tells why.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QString error;
        if (!textfile::writeBytes(path, QByteArray(), &error)) {
            ShowWriteError(path, error);
            return false;
        }
        return true;
    }
    QStringList lines;
    if (!readDefaults(path, &lines))
        return false;
    // The lines that suit their fields are set on the row. Each refused line is listed with its
    // line number and name~value, and the result is false even though the other lines were used.
    const QList<fielddefaults::Refused> refused = fielddefaults::load(lines, row);
    if (refused.isEmpty())
        return true;
    QString message = QStringLiteral("اين مقادير فايل زير با نوع فيلد خود سازگار نيست و به كار نرفت \r") +
                      QDir::toNativeSeparators(path);
    for (const fielddefaults::Refused& line : refused)
        message += u'\r' + QStringLiteral("سطر ") + QString::number(line.lineNumber) + QStringLiteral(" : ") +
                   line.name + u'~' + line.value;
    ShowMsg(message);
    return false;
}

bool TTools::SaveDefField(const fielddefaults::Row& row, const QString& name)
{
    const QString path = defaultsFile(name);
    // A window saves defaults only when its file already exists, whether made by a Yes answer in
    // LoadDefField or by hand. The new lines are built from the file's current lines and the row.
    if (!QFileInfo::exists(path))
        return true;
    QStringList lines;
    if (!readDefaults(path, &lines))
        return false;
    QString error;
    if (!textfile::writeLines(path, fielddefaults::save(lines, row), &error)) {
        ShowWriteError(path, error);
        return false;
    }
    return true;
}

namespace {

// One button of a question box: the code askWith returns for it, its objectName, its caption and
// its role in the box.
struct Answer
{
    int result;
    const char* name;
    QString caption;
    QMessageBox::ButtonRole role;
};

// A question box with the given buttons; Enter answers defaultAnswer, Escape "No".
int askWith(const QString& question, const QList<Answer>& answers, int defaultAnswer = Dialogs::Yes)
{
    const QString caption = QStringLiteral("سوال");
    QList<int> results;
    for (const Answer& answer : answers)
        results.append(answer.result);
    return Dialogs::question(
        caption, question,
        [&] {
            QMessageBox box(QMessageBox::Question, caption, question);
            prepareBox(box, caption, question);
            QHash<QAbstractButton*, int> buttons;
            for (const Answer& answer : answers) {
                QPushButton* button = box.addButton(answer.caption, answer.role);
                button->setObjectName(QLatin1String(answer.name));
                buttons.insert(button, answer.result);
                if (answer.result == defaultAnswer)
                    box.setDefaultButton(button);
                // The escape button is the No answer whenever one is listed, so in AskYesNoForAll
                // Esc gives No and not Stop.
                if (answer.result == Dialogs::No)
                    box.setEscapeButton(button);
            }
            boxstack::exec(box);
            // A clicked button that is not in the hash, or no clicked button at all, gives
            // Dialogs::Closed.
            return buttons.value(box.clickedButton(), Dialogs::Closed);
        },
        results);
}

const QString kYes = QStringLiteral("بله");
const QString kNo = QStringLiteral("خير");

} // namespace

int TTools::AskYesNo(const QString& question, int defaultAnswer)
{
    return askWith(question,
                   {{Dialogs::Yes, "Yes", kYes, QMessageBox::YesRole}, {Dialogs::No, "No", kNo, QMessageBox::NoRole}},
                   defaultAnswer);
}

int TTools::AskYesNoForAll(const QString& question)
{
    // No default answer is passed, so Enter answers Yes.
    return askWith(question, {{Dialogs::Yes, "Yes", kYes, QMessageBox::YesRole},
                              {Dialogs::No, "No", kNo, QMessageBox::NoRole},
                              {Dialogs::YesToAll, "YesToAll", QStringLiteral("بله براي همه"), QMessageBox::YesRole},
                              {Dialogs::NoToAll, "NoToAll", QStringLiteral("خير براي همه"), QMessageBox::NoRole},
                              {Dialogs::Stop, "Stop", QStringLiteral("توقف"), QMessageBox::RejectRole}});
}

void TTools::ShowBoxMessage(const QString& text)
{
    // The box is made on the first call and reused afterwards; later calls only change its text.
    // It is deleted in ShowBoxClose or the destructor, and the QPointer becomes null if it is
    // deleted anywhere else.
    if (!m_waitBox) {
        // A borderless strip without buttons; the initial text fixes its width.
        auto* box = new QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        box->setObjectName(QStringLiteral("WaitBox"));
        box->setLayoutDirection(Qt::RightToLeft);
        ui::fillBackground(box, QColor(213, 255, 213));
        auto* layout = new QHBoxLayout(box);
        layout->setContentsMargins(8, 4, 8, 4);
        auto* icon = new QLabel(box);
        icon->setPixmap(box->style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 32));
        // The padded first text fixes m_waitWidth, the narrowest width the box will ever have.
        m_waitText = new QLabel(QStringLiteral("           لطفا صبر كنيد               "), box);
        m_waitText->setObjectName(QStringLiteral("WaitText"));
        layout->addWidget(icon);
        layout->addWidget(m_waitText, 1);
        box->adjustSize();
        m_waitWidth = box->width();
        fitWaitBox(box);
        box->show();
        m_waitBox = box;
        boxstack::yieldToBoxes(box);
    }
    // An empty text keeps the current one, so ShowBoxMessage() only makes sure the box exists and
    // lets events run.
    if (!text.isEmpty()) {
        m_waitText->setText(boxstack::shownText(text));
        fitWaitBox(m_waitBox);
    }
    // Lets the box paint while the caller runs a long task without returning to the event loop.
    QCoreApplication::processEvents();
}

void TTools::fitWaitBox(QWidget* box) const
{
    // 53 pixels high and as wide as the first text, unless a later text needs more room.
    const QSize wanted = box->sizeHint();
    // With a first width of 260, a size hint of 200 by 40 gives 260 by 53, and one of 400 by 70
    // gives 400 by 70. Each fit re-centres the box on the primary screen's available area.
    box->setFixedSize(qMax(m_waitWidth, wanted.width()), qMax(53, wanted.height()));
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        box->move(screen->availableGeometry().center() - box->rect().center());
}

void TTools::ShowBoxClose()
{
    // Deleting a null pointer does nothing. The label is a child of the box and dies with it,
    // which is why its pointer is cleared too.
    delete m_waitBox.data();
    m_waitBox = nullptr;
    m_waitText = nullptr;
}

QWidget* TTools::waitBox() const { return m_waitBox.data(); }

// The QPointer is checked first, so the label pointer is not used after the box has been deleted
// elsewhere.
QString TTools::waitBoxText() const { return m_waitBox ? m_waitText->text() : QString(); }

// The value is changed only when a non-blank answer is accepted. Cancel returns false and leaves
// it as it was, and the starting text is cut to 255 characters, the edit's limit.
bool TTools::InQuery(const QString& prompt, QString& value)
{
    const QString caption = QStringLiteral("سوال");
    SwitchToFarsi();
    QString typed = value.left(255);
    for (;;) {
        QString answer = typed;
        const bool accepted = Dialogs::input(caption, prompt, &answer, [&](QString* v) {
            QDialog dialog;
            dialog.setWindowTitle(caption);
            dialog.setLayoutDirection(Qt::RightToLeft);
            dialog.setFont(arabicFont(9));
            QFontMetrics metrics(dialog.font());
            const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
            // A horizontal unit is a quarter of the average letter width and a vertical unit an
            // eighth of the line height. If the 52 letters are 364 px wide, unitX is 1.75 and
            // hx(164) is 287.
            const double unitX = metrics.horizontalAdvance(letters) / 52.0 / 4.0;
            const double unitY = metrics.height() / 8.0;
            auto hx = [&](int units) { return int(units * unitX + 0.5); };
            auto vy = [&](int units) { return int(units * unitY + 0.5); };
            auto* label = new QLabel(boxstack::shownText(prompt), &dialog);
            label->setWordWrap(true);
            // The label's height comes from heightForWidth, so a long, wrapped prompt pushes the
            // edit and the buttons down, and the dialog grows with them.
            label->setGeometry(hx(8), vy(8), hx(164), label->heightForWidth(hx(164)));
            auto* edit = new QLineEdit(&dialog);
            edit->setObjectName(QStringLiteral("Edit"));
            edit->setMaxLength(255);
            edit->setText(*v);
            edit->selectAll();
            edit->setGeometry(hx(8), label->geometry().bottom() + 5, hx(164), edit->sizeHint().height());
            auto* ok = new QPushButton(QStringLiteral("قبول"), &dialog);
            auto* cancel = new QPushButton(QStringLiteral("انصراف"), &dialog);
            const int buttonTop = edit->geometry().bottom() + 15;
            // Right-to-left: left offsets are measured from the right edge.
            const int width = hx(180);
            // With unitX 1.75, width is 315, hx(38) is 67 and hx(50) is 88, so OK starts at x 160.
            // Cancel, using hx(92) of 161, starts at x 66.
            ok->setGeometry(width - hx(38) - hx(50), buttonTop, hx(50), vy(14));
            cancel->setGeometry(width - hx(92) - hx(50), buttonTop, hx(50), vy(14));
            ok->setDefault(true);
            QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
            QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
            dialog.setFixedSize(width, ok->geometry().bottom() + 13);
            // The edit's text is copied into the answer only when the dialog is accepted.
            if (boxstack::exec(dialog) != QDialog::Accepted)
                return false;
            *v = edit->text();
            return true;
        });
        if (!accepted)
            return false;
        if (!IsBlank(answer)) {
            value = answer;
            return true;
        }
        // A blank answer, one that solar::trimmed leaves empty, reopens the dialog.
        typed = answer; // shown again, unchanged, without a message
    }
}

bool TTools::IsBlank(const QString& text) { return solar::trimmed(text).isEmpty(); }

void TTools::SwitchToFarsi() { platform::activateKeyboardLayout(QString::fromLatin1(kPersianLayout)); }

// ---------------------------------------------------------------- SQL helpers

QString TTools::countedStatement(const QString& statement)
{
    // "select Id from Cows" becomes "Select Count( Id ) As Res  from Cows". A statement containing
    // COUNT anywhere, or one that is not a SELECT, is only left-trimmed.
    const QString s = leftTrimBlanks(statement);
    if (!startsWithSelect(s) || s.toUpper().contains(QLatin1String("COUNT")))
        return s;
    const QString rest = s.mid(6);
    const qsizetype from = rest.toUpper().indexOf(QLatin1String("FROM"));
    const QString before = from < 0 ? QString() : rest.left(from);
    const QString after = from < 0 ? rest : rest.mid(from);
    return QStringLiteral("Select Count(") + before + QStringLiteral(") As Res ") + u' ' + after;
}

int TTools::ExecSql(const QString& statement, bool* ok)
{
    if (ok)
        *ok = true;
    const QString typed = leftTrimBlanks(statement);
    if (typed.isEmpty()) // nothing to run; an empty statement must not be read past its end
        return 0;
    // The statement is still run below, unchanged, after the user is told and the end is
    // requested.
    if (startsWithSelect(typed) && typed.toUpper().contains(QLatin1String("COUNT"))) {
        ShowMsg(QStringLiteral("اشكال در برنامه نويسي"));
        appcontrol::requestEnd();
    }
    const QString s = countedStatement(typed);
    QSqlQuery query(ServerConnection());
    // Shared by both failure paths. Posting to the board happens only while the board is showing.
    const auto failed = [&] {
        if (ok)
            *ok = false;
        const QString reason = sqlfailure::reason(query.lastError());
        if (m_board && m_board->isShowing())
            postFailure(QStringLiteral("خطا"), s, reason);
        return reason;
    };
    if (startsWithSelect(s)) {
        const bool ran = query.exec(s) && query.next();
        // The count is read from the column Res of the first row. A failed run, no row or no such
        // column are all handled as one failure.
        const int column = ran ? query.record().indexOf(QStringLiteral("Res")) : -1;
        if (ran && column >= 0)
            return query.value(column).toInt();
        writeTrace(*this, QStringLiteral("SqlExecuteErrorLog.Txt"), {s});
        const QString reason = failed();
        const QString message = QStringLiteral("اشكال در اجرا دستور . با برنامه نويس تماس بگيريد.- شمارش - \r") + s;
        ShowMsg(reason.isEmpty() ? message : withSystemMessage(message, reason));
        // A failed count returns 0, so IsTableExist then answers false and sets *ok to false.
        appcontrol::requestEnd();
        return 0;
    }
    // A failed statement that is not a SELECT gives -100 and no box, only the board row. A
    // statement that succeeds, like an empty one, gives 0.
    if (!query.exec(s)) {
        failed();
        return -100;
    }
    return 0;
}

void TTools::postFailure(const QString& key, const QString& statement, const QString& reason)
{
    // m_board must not be null; each caller checks it first.
    m_board->postThisMessage(key, statement);
    if (!reason.isEmpty())
        m_board->postThisMessage(kSystemMessageCaption, reason);
}

bool TTools::DoSqlAndReturnParameters(const QString& statement)
{
    // Each column of the first row becomes one entry, and each entry is empty when there is no
    // row. At least one entry is always left, but the list no longer has fifty.
    m_returnParams.clear();
    bool result = writeTrace(*this, QStringLiteral("Try Do Sql.Txt"), {statement});
    if (result) {
        QSqlQuery query(ServerConnection());
        query.setForwardOnly(true);
        if (query.exec(statement)) {
            const int columns = query.record().count();
            const bool hasRow = query.next();
            for (int i = 0; i < columns; ++i)
                m_returnParams.append(hasRow ? query.value(i).toString() : QString());
        } else {
            result = false;
        }
    }
    if (m_returnParams.isEmpty())
        m_returnParams.append(QString());
    return result;
}

// Returns the count of rows read from the first column. A statement that is not a SELECT, a failed
// run and an error while reading all give 0, with no message, and on a read error the list keeps
// the rows appended before it.
int TTools::DoSqlForCreateList(const QString& statement, QStringList& list)
{
    list.clear();
    if (!startsWithSelect(statement))
        return 0;
    QSqlQuery query(ServerConnection());
    query.setForwardOnly(true);
    if (!query.exec(statement))
        return 0;
    int rows = 0;
    while (query.next()) {
        list.append(query.value(0).toString());
        ++rows;
    }
    if (query.lastError().isValid())
        return 0;
    return rows;
}

QString TTools::tableExistStatement(const QString& tableName) const
{
    // In the SQL Server catalogue, XType U marks user tables. The name is quoted for the
    // connection's engine through quoted().
    return QStringLiteral("SELECT * FROM sysobjects WHERE (name = ") + quoted(tableName) +
           QStringLiteral(") And XType=") + quoted(QStringLiteral("U"));
}

// ---------------------------------------------------------------- settings and comment lists

void TTools::setInfoTable(const QString& tableName) { m_infoTable = tableName; }

QString TTools::ReadInformation(const QString& group, const QString& key)
{
    QString value;
    QString error;
    // After a failure, the box is shown and infosettings::noAnswer() is returned in place of a
    // value.
    if (infosettings::read(ServerConnection(), m_infoTable, group, key, &value, &error))
        return value;
    ShowExceptMsg(QStringLiteral("خطا در اجراي دستور"), error);
    return infosettings::noAnswer();
}

bool TTools::WriteInformation(const QString& group, const QString& key, const QString& value,
                              const QString& description)
{
    QString error;
    if (infosettings::write(ServerConnection(), m_infoTable, group, key, value, description, &error))
        return true;
    ShowExceptMsg(QStringLiteral("خطا در اجراي دستور"), error);
    return false;
}

bool TTools::Cow_FillWithFirstComments(const QString& caption, QStringList& list)
{
    list.clear();
    QString error;
    // activeComments runs only after recordCommentGroup succeeds. The box shows the error of
    // whichever step failed, and the list may be left empty.
    if (infosettings::recordCommentGroup(ServerConnection(), m_infoTable, caption, &error) &&
        infosettings::activeComments(ServerConnection(), caption, &list, &error))
        return true;
    ShowExceptMsg(QStringLiteral("خطا در اجراي دستور"), error);
    return false;
}

bool TTools::IsTableExist(const QString& tableName, bool* ok)
{
    // True only when the counted rows are more than zero.
    return ExecSql(tableExistStatement(tableName), ok) > 0;
}

bool TTools::DoScriptFromfile(const QString& caption, const QString& fileName, bool* stoppedOnDamage)
{
    if (stoppedOnDamage)
        *stoppedOnDamage = false;
    // A missing file gives false. Otherwise the result is true even when batches failed; the
    // failures are told in the closing message and, for a damaged file, through *stoppedOnDamage.
    if (!QFile::exists(fileName)) {
        Dialogs::plain(QStringLiteral("فايل پيدا نشد\r") + caption + u'\r' + fileName);
        return false;
    }
    if (m_board)
        m_board->startRecording(true, caption);
    QStringList lines;
    textfile::readLines(fileName, &lines);
    // Temp.Txt holds the script as it was read, before the comment lines are removed.
    writeTrace(*this, QStringLiteral("Temp.Txt"), lines);
    scripttext::removeCommentLines(lines);
    int errors = 0;
    const QSqlDatabase db = ServerConnection();
    QSqlQuery query(db);
    // The one query object is reused for every batch, and finish() releases each result before the
    // next exec. Batches are reported by their own number.
    for (const scripttext::Batch& batch : scripttext::batches(lines)) {
        if (batch.isBlank())
            continue;
        if (query.exec(batch.text())) {
            if (m_board)
                m_board->postThisMessage(QStringLiteral("موفقيت در"), QString::number(batch.number));
            query.finish();
            continue;
        }
        ++errors;
        if (m_board)
            postFailure(QStringLiteral("خطا در ") + QString::number(batch.number), batch.text(),
                        sqlfailure::reason(query.lastError()));
        // A damaged file gets no more statements: they could only fail, or write into the damage.
        if (sqlfailure::damagedDatabase(query.lastError(), db.driverName())) {
            if (stoppedOnDamage)
                *stoppedOnDamage = true;
            break;
        }
        query.finish();
    }
    if (m_board)
        m_board->stopRecording();
    if (errors > 0)
        ShowMsg(QStringLiteral(" در مورد \r") + caption + u'\r' + QString::number(errors) +
                QStringLiteral(" خطا وجود داشته است . گزارش را ذخيره و با شركت نوپاسار براي هماهنگي بيشتر تماس بگيريد "));
    return true;
}

// ---------------------------------------------------------------- outside programs

bool TTools::ExecuteFile(const QString& path) { return savedfiles::handOff(path); }

void TTools::ExecuteFilePara(const QString& path, const QString& parameters)
{
    // The path is trimmed; the parameters are passed as they are.
    platform::startProgram(path.trimmed(), parameters);
}

// ---------------------------------------------------------------- solar dates

bool TTools::IsValidDate(const QString& date)
{
    // The trimmed text is used only in the message, while solar::check gets the date as it was
    // passed. Every failure shows a box and returns false, and an empty part gets a general
    // message that does not name the date.
    const QString s = solar::trimmed(date);
    auto invalid = [&](const QString& reason) {
        ShowMsg(QStringLiteral(" تاريخ  ") + s + QStringLiteral("  صحيح نمي باشد") + u'\r' + reason);
    };
    switch (solar::check(date)) {
    case solar::Failure::None:
        return true;
    case solar::Failure::SlashCount:
        invalid(QStringLiteral("تعداد / صحيح نيست"));
        break;
    case solar::Failure::NonDigit:
        invalid(QStringLiteral("جهت تاريخ از اعداد 0 تا 9 استفاده كنيد"));
        break;
    case solar::Failure::EmptyPart:
        ShowMsg(QStringLiteral("اشكال در ورود تاريخ"));
        break;
    case solar::Failure::Month:
        invalid(QStringLiteral("ماه صحيح نيست"));
        break;
    case solar::Failure::Day:
        invalid(QStringLiteral("روز صحيح نيست"));
        break;
    }
    return false;
}

QString TTools::CompleateDate(const QString& date)
{
    // An invalid date is returned unchanged, after IsValidDate has shown its box.
    if (!IsValidDate(date))
        return date;
    return solar::complete(date);
}

QString TTools::ToFarsiDate(const QString& gregorian) { return solar::fromGregorianText(gregorian); }

void TTools::setDatePicker(DatePicking* picker) { m_datePicker = picker; }

bool TTools::IsPickKey(const QKeyEvent* event)
{
    // A null event is never a pick key. F4 counts with any modifiers, and Down counts only while
    // Alt is among the modifiers.
    return event && (event->key() == Qt::Key_F4 ||
                     (event->key() == Qt::Key_Down && (event->modifiers() & Qt::AltModifier)));
}

void TTools::PickDateFromDate(QLineEdit* edit)
{
    if (!m_datePicker || !edit)
        return;
    // A non-blank invalid text is told by IsValidDate before the picker opens preset to today.
    // When today's text is empty, the picker is opened without a preset.
    const QString text = edit->text();
    if (!IsBlank(text) && IsValidDate(text))
        m_datePicker->setDateText(text);
    else if (!m_farsiTodayText.isEmpty())
        m_datePicker->setDateText(m_farsiTodayText);
    // The field is written only when the picker reports an accepted date.
    if (m_datePicker->pick())
        edit->setText(m_datePicker->pickedDate());
}
