#include "worklist/Worksheet.h"

#include "ui/FieldKeys.h"
#include "ui/ToolsUnit.h"
#include "worklist/DueMarks.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

namespace worksheet {

namespace {
enum Field
{
    Action,
    DueDate,
    Section,
    Body,
    Protocol,
    Level
};
} // namespace

QString statement(const QString& day, sqltext::TextLiterals literals)
{
    return QStringLiteral("SELECT PNextAct, NextLvlDate, BCode, Body, ProName, PCurLevel FROM P_vWork WHERE ") +
           duemarks::dueUpTo(day, literals) + QStringLiteral(" ORDER BY PNextAct, CASE WHEN NextLvlDate < ") +
           sqltext::quoted(day, literals) + QStringLiteral(" THEN 0 ELSE 1 END, BCode, Body, ProID");
}

QString groupTitle(const QString& action, int count)
{
    // The action is isolated: a Latin name in it ("تزريق GnRH") would otherwise draw the count
    // into its own left-to-right run ("تزريق 12 : GnRH راس").
    return QChar(0x2068) + action + QChar(0x2069) + QStringLiteral(" : ") + QString::number(count) +
           QStringLiteral(" راس");
}

bool sheet(const QSqlDatabase& db, const QString& day, sqltext::TextLiterals literals, const QString& farm,
           printsheet::Sheet* sheet, QString* error)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.exec(statement(day, literals))) {
        *error = query.lastError().text();
        return false;
    }
    sheet->title = QStringLiteral("برگه كار روز ") + day + QStringLiteral(" - ") + farm;
    sheet->heading = {QStringLiteral("دامهايي كه كار مرحله بعدشان تا اين روز موعد دارد؛ عقب افتاده ها در هر گروه اول آمده اند")};
    sheet->marks = true;
    sheet->columns = {
        {QStringLiteral("انجام شد"), 0, printsheet::Cell::Tick},
        {QStringLiteral("بدن"), 0},
        {QStringLiteral("بهاربند"), 1},
        {QStringLiteral("پروتكل"), 2},
        {QStringLiteral("مرحله"), 3},
        {QStringLiteral("تاريخ بعدي"), 4},
        {QStringLiteral("يادداشت"), 5, printsheet::Cell::Note},
    };
    sheet->rows.clear();
    const duemarks::Days days = duemarks::daysFrom(day);
    QString action;
    qsizetype groupRow = -1;
    int count = 0;
    const auto closeGroup = [&] {
        if (groupRow >= 0)
            sheet->rows[groupRow].group = groupTitle(action, count);
    };
    while (query.next()) {
        const QString next = query.value(Action).toString().trimmed();
        if (groupRow < 0 || next != action) {
            closeGroup();
            action = next;
            count = 0;
            groupRow = sheet->rows.size();
            sheet->rows.append(printsheet::Row());
        }
        ++count;
        printsheet::Row row;
        row.values = {QString(),
                      query.value(Body).toString(),
                      query.value(Section).toString(),
                      query.value(Protocol).toString(),
                      query.value(Level).toString(),
                      query.value(DueDate).toString(),
                      QString()};
        row.mark = duemarks::markOf(query.value(DueDate).toString(), QString(), days);
        sheet->rows.append(row);
    }
    closeGroup();
    if (query.lastError().isValid()) {
        *error = query.lastError().text();
        return false;
    }
    return true;
}

} // namespace worksheet

WorksheetDialog::WorksheetDialog(const QString& today, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("WorksheetForm"));
    setWindowTitle(QStringLiteral("برگه كار روزانه"));
    setLayoutDirection(Qt::RightToLeft);
    auto* layout = new QGridLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("روز"), this), 0, 0);
    m_date = new QLineEdit(today, this);
    m_date->setObjectName(QStringLiteral("WorksheetDate"));
    layout->addWidget(m_date, 0, 1);
    auto* pick = new QPushButton(QStringLiteral("..."), this);
    pick->setObjectName(QStringLiteral("WorksheetPick"));
    pick->setAutoDefault(false);
    layout->addWidget(pick, 0, 2);
    auto* buttons = new QHBoxLayout;
    auto* print = new QPushButton(QStringLiteral("چاپ"), this);
    print->setObjectName(QStringLiteral("WorksheetPrint"));
    auto* pdf = new QPushButton(QStringLiteral("ذخيره PDF"), this);
    pdf->setObjectName(QStringLiteral("WorksheetPdf"));
    auto* cancel = new QPushButton(QStringLiteral("انصراف"), this);
    cancel->setObjectName(QStringLiteral("WorksheetCancel"));
    for (QPushButton* button : {print, pdf, cancel}) {
        button->setAutoDefault(false);
        buttons->addWidget(button);
    }
    print->setDefault(true);
    layout->addLayout(buttons, 1, 0, 1, 3);
    // The picker opens as in every date field: the button, a double click, F4 or Alt+Down.
    const auto picker = [this] { TTools::instance()->PickDateFromDate(m_date); };
    connect(pick, &QPushButton::clicked, this, picker);
    m_keys = new FieldKeys(this, [this] { reject(); });
    m_keys->onDoubleClick(m_date, picker);
    connect(print, &QPushButton::clicked, this, [this] { choose(Print); });
    connect(pdf, &QPushButton::clicked, this, [this] { choose(Pdf); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

QString WorksheetDialog::day() const
{
    return TTools::instance()->CompleateDate(m_date->text());
}

void WorksheetDialog::choose(Choice choice)
{
    // A day that is no date is told as every date field tells it, and the dialog stays.
    if (!TTools::instance()->IsValidDate(m_date->text())) {
        m_date->setFocus(Qt::OtherFocusReason);
        return;
    }
    m_date->setText(day());
    m_choice = choice;
    accept();
}
