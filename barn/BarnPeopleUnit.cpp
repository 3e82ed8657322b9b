/*
 * Builds the desktop dialog over a BarnPeople object that it owns. The list shows the stored
 * names, three fields take a name and a PIN typed twice, and the two buttons call add or remove
 * with the typed text. Choosing a name in the list copies it into the name field, which is what
 * remove reads. After each successful change the list is read again, and every outcome or error is
 * written to the status line.
 */
#include "barn/BarnPeopleUnit.h"

#include "barn/BarnPeople.h"
#include "ui/WindowLook.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

TBarnPeopleForm::TBarnPeopleForm(const QSqlDatabase& db, const Engine& engine, QWidget* parent)
    : QDialog(parent)
    , m_people(std::make_unique<BarnPeople>(db, engine))
{
    setObjectName(QStringLiteral("BarnPeopleForm"));
    setWindowTitle(QStringLiteral("كاربران بهاربند"));
    setLayoutDirection(Qt::RightToLeft);
    setFont(ui::windowFont(font()));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("كساني كه با تلفن همراه وارد ليست كار بهاربند مي شوند"), this));
    m_names = new QListWidget(this);
    m_names->setObjectName(QStringLiteral("ListBox1"));
    layout->addWidget(m_names, 1);
    auto* fields = new QFormLayout;
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("NameEdit"));
    // 50 matches the name limit that BarnPeople enforces, so the field cannot take more than it
    // would accept.
    m_name->setMaxLength(50);
    m_pin = new QLineEdit(this);
    m_pin->setObjectName(QStringLiteral("PinEdit"));
    m_repeat = new QLineEdit(this);
    m_repeat->setObjectName(QStringLiteral("RepeatEdit"));
    for (QLineEdit* pin : {m_pin, m_repeat}) {
        pin->setEchoMode(QLineEdit::Password);
        // Eight is the longest PIN that BarnPeople accepts; the least length is checked only when
        // add runs.
        pin->setMaxLength(8);
    }
    fields->addRow(QStringLiteral("نام"), m_name);
    fields->addRow(QStringLiteral("رمز (4 تا 8 رقم)"), m_pin);
    fields->addRow(QStringLiteral("تكرار رمز"), m_repeat);
    layout->addLayout(fields);
    auto* buttons = new QHBoxLayout;
    auto* add = new QPushButton(QStringLiteral("ثبت"), this);
    add->setObjectName(QStringLiteral("AddButton"));
    auto* remove = new QPushButton(QStringLiteral("حذف نام انتخاب شده"), this);
    remove->setObjectName(QStringLiteral("RemoveButton"));
    auto* close = new QPushButton(QStringLiteral("بستن"), this);
    buttons->addWidget(add);
    buttons->addWidget(remove);
    buttons->addStretch(1);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("StatusLine"));
    m_status->setWordWrap(true);
    layout->addWidget(m_status);
    connect(add, &QPushButton::clicked, this, &TBarnPeopleForm::addClick);
    connect(remove, &QPushButton::clicked, this, &TBarnPeopleForm::removeClick);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    // Selecting a name fills the name field, so removeClick acts on the selected person.
    connect(m_names, &QListWidget::currentTextChanged, m_name, &QLineEdit::setText);
    resize(420, 460);

    QString error;
    // The table is made before the names are read; a failure is shown, and fillNames still runs.
    if (!m_people->ensureTable(&error))
        say(error);
    fillNames();
}

TBarnPeopleForm::~TBarnPeopleForm() = default;

void TBarnPeopleForm::say(const QString& text) { m_status->setText(text); }

void TBarnPeopleForm::fillNames()
{
    QStringList names;
    QString error;
    if (!m_people->names(&names, &error))
        say(error);
    // Without the blocker, clearing and refilling the list would change its current text and copy
    // it over whatever is typed in the name field.
    const QSignalBlocker blocker(m_names);
    m_names->clear();
    m_names->addItems(names);
}

void TBarnPeopleForm::addClick()
{
    // The repeat is compared as typed, before any normalisation, and nothing is stored when the
    // two differ.
    if (m_pin->text() != m_repeat->text()) {
        say(QStringLiteral("رمز و تكرار آن يكي نيست"));
        m_repeat->setFocus();
        return;
    }
    QString error;
    const bool added = m_people->add(m_name->text(), m_pin->text(), &error);
    // Both PIN fields are emptied whether or not add succeeded.
    m_pin->clear();
    m_repeat->clear();
    if (!added) {
        say(error);
        return;
    }
    // Shows the typed name trimmed, whose letters may differ from the stored form.
    say(QStringLiteral("ثبت شد: ") + m_name->text().trimmed());
    fillNames();
}

void TBarnPeopleForm::removeClick()
{
    bool found = false;
    QString error;
    if (!m_people->remove(m_name->text(), &found, &error)) {
        say(error);
        return;
    }
    // An unknown name is not an error: remove succeeds with found false, and the status line says
    // so.
    say(found ? QStringLiteral("حذف شد: ") + m_name->text().trimmed() : QStringLiteral("اين نام ثبت نشده است"));
    fillNames();
}
