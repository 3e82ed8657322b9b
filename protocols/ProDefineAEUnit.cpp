/*
 * A modal dialog that edits one protocol level's four texts: name, level, days and action. execOn
 * fills the fields from a TypedLevel and holds the store pointer only while exec runs. On accept
 * it copies the typed texts back into the level. OK (Button1Click) first refuses any empty field,
 * then asks the store's check and focuses the field it names. Key presses in the four fields pass
 * through eventFilter to fieldKeyPress, where Enter moves on and Escape cancels.
 */
#include "protocols/ProDefineAEUnit.h"

#include "protocols/LevelStore.h"
#include "ui/ToolsUnit.h"
#include "ui/WindowLook.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The dialog that instance() returns: the one constructed last, cleared by its destructor only
// while it is still this one.
TProDefineAEForm* g_instance = nullptr;

const QString kNameLabel = QStringLiteral("نام پروتكل");
const QString kLevelLabel = QStringLiteral("مرحله");
const QString kDaysLabel = QStringLiteral("روز پس از شروع  درمان");
const QString kActionLabel = QStringLiteral("عمل");
const QString kOkCaption = QStringLiteral("قبول");
const QString kCancelCaption = QStringLiteral("انصراف");

// Fixed pixel widths for the name box, for the level and days edits, and for the action edit.
constexpr int kNameWidth = 200;
constexpr int kNumberWidth = 64;
constexpr int kActionWidth = 320;

} // namespace

TProDefineAEForm::TProDefineAEForm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    g_instance = this;
    setObjectName(QStringLiteral("ProDefineAEForm"));
    setModal(true);
    setLayoutDirection(Qt::RightToLeft);
    setFont(ui::windowFont(font()));

    m_name = new QComboBox(this);
    m_name->setObjectName(QStringLiteral("DBComboBox1"));
    // Editable, so the name can be typed freely; currentText() then returns the typed text, and
    // that is what typed() and the empty check read.
    m_name->setEditable(true);
    m_name->setInsertPolicy(QComboBox::NoInsert); // the list stays empty
    m_name->setFixedWidth(kNameWidth);

    m_level = new QLineEdit(this);
    m_level->setObjectName(QStringLiteral("DBEdit1"));
    m_level->setFixedWidth(kNumberWidth);
    m_days = new QLineEdit(this);
    m_days->setObjectName(QStringLiteral("DBEdit3"));
    m_days->setFixedWidth(kNumberWidth);
    m_action = new QLineEdit(this);
    m_action->setObjectName(QStringLiteral("DBEdit2"));
    m_action->setFixedWidth(kActionWidth);

    m_ok = new QPushButton(kOkCaption, this);
    m_ok->setObjectName(QStringLiteral("Button1"));
    m_cancel = new QPushButton(kCancelCaption, this);
    m_cancel->setObjectName(QStringLiteral("Button2"));

    auto* fields = new QGridLayout;
    const QList<QPair<QString, QWidget*>> rows{
        {kNameLabel, m_name}, {kLevelLabel, m_level}, {kDaysLabel, m_days}, {kActionLabel, m_action}};
    // The row index of the list is the grid row, so the fields stand top to bottom as name, level,
    // days, action, each with its label as buddy.
    for (int i = 0; i < rows.size(); ++i) {
        auto* label = new QLabel(rows.at(i).first, this);
        label->setBuddy(rows.at(i).second);
        fields->addWidget(label, i, 0);
        fields->addWidget(rows.at(i).second, i, 1, Qt::AlignLeading);
    }
    fields->setColumnStretch(1, 1);

    ui::layOutDialog(this, fields, m_ok, m_cancel);

    // This chain is also the order that Enter follows, since fieldKeyPress moves on with
    // focusNextChild.
    setTabOrder(m_name, m_level);
    setTabOrder(m_level, m_days);
    setTabOrder(m_days, m_action);
    setTabOrder(m_action, m_ok);
    setTabOrder(m_ok, m_cancel);

    // Text typed into an editable combo box is received by its inner line edit, so the combo and
    // its edit are both filtered.
    for (QWidget* field : {static_cast<QWidget*>(m_name), static_cast<QWidget*>(m_name->lineEdit()),
                           static_cast<QWidget*>(m_level), static_cast<QWidget*>(m_days),
                           static_cast<QWidget*>(m_action)})
        field->installEventFilter(this);

    connect(m_ok, &QPushButton::clicked, this, &TProDefineAEForm::Button1Click);
    connect(m_cancel, &QPushButton::clicked, this, &TProDefineAEForm::Button2Click);
}

TProDefineAEForm::~TProDefineAEForm()
{
    if (g_instance == this)
        g_instance = nullptr;
}

TProDefineAEForm* TProDefineAEForm::instance() { return g_instance; }

int TProDefineAEForm::execOn(const LevelStore& store, TypedLevel* level)
{
    // The fields are filled before exec, so the FormShow run from showEvent selects the name as it
    // now stands.
    m_name->setEditText(level->proName);
    m_level->setText(level->level);
    m_days->setText(level->days);
    m_action->setText(level->action);

    // The store is only set while exec runs; at any other time Button1Click uses a
    // default-constructed Result instead of calling check.
    m_store = &store;
    const int result = exec();
    m_store = nullptr;
    // On cancel the caller's level is left exactly as it came in.
    if (result == Accepted)
        *level = typed();
    return result;
}

TypedLevel TProDefineAEForm::typed() const
{
    return {m_name->currentText(), m_level->text(), m_days->text(), m_action->text()};
}

void TProDefineAEForm::FormShow()
{
    m_name->setFocus(Qt::OtherFocusReason);
    m_name->lineEdit()->selectAll();
}

void TProDefineAEForm::Button1Click()
{
    // The order of this list decides which empty field gets the focus first: name, then level,
    // days and action.
    const QList<QPair<QWidget*, QString>> fields{{m_name, m_name->currentText()},
                                                 {m_level, m_level->text()},
                                                 {m_days, m_days->text()},
                                                 {m_action, m_action->text()}};
    // Blanks count as text here; only a field with nothing in it is sent back.
    for (const auto& [widget, text] : fields) {
        if (text.isEmpty()) {
            widget->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
    // The rules of the levels: say why and keep the focus in the field at fault.
    const LevelStore::Result checked = m_store ? m_store->check(typed()) : LevelStore::Result{};
    if (!checked.ok()) {
        TTools::instance()->ShowMsg(checked.reason);
        // For a fault in the name, fieldEdit returns the combo's own edit. The focus goes to the
        // combo while that edit's text is selected.
        if (QLineEdit* edit = fieldEdit(checked.field)) {
            (edit == m_name->lineEdit() ? static_cast<QWidget*>(m_name) : edit)->setFocus(Qt::OtherFocusReason);
            edit->selectAll();
        }
        return;
    }
    accept();
}

QLineEdit* TProDefineAEForm::fieldEdit(LevelStore::Field field) const
{
    switch (field) {
    case LevelStore::Field::Name:
        return m_name->lineEdit();
    case LevelStore::Field::Level:
        return m_level;
    case LevelStore::Field::Days:
        return m_days;
    case LevelStore::Field::Action:
        return m_action;
    case LevelStore::Field::None:
        break;
    }
    return nullptr;
}

void TProDefineAEForm::Button2Click() { reject(); }

// All four fields share a single key rule.
bool TProDefineAEForm::DBComboBox1KeyPress(QKeyEvent* event) { return fieldKeyPress(event); }
bool TProDefineAEForm::DBEdit1KeyPress(QKeyEvent* event) { return fieldKeyPress(event); }
bool TProDefineAEForm::DBEdit3KeyPress(QKeyEvent* event) { return fieldKeyPress(event); }
bool TProDefineAEForm::DBEdit2KeyPress(QKeyEvent* event) { return fieldKeyPress(event); }

bool TProDefineAEForm::fieldKeyPress(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Returning true consumes the key, so the dialog's default-button handling never sees
        // Enter. From the action field, Enter moves the focus to OK without pressing it.
        focusNextChild();
        return true;
    case Qt::Key_Escape:
        // Escape goes through Button2Click, which rejects, so the caller's level stays unchanged.
        Button2Click();
        return true;
    default:
        return false;
    }
}

void TProDefineAEForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for example on restore. Focus and
    // selection are reset only when the program itself shows the dialog.
    if (!event->spontaneous())
        FormShow();
}

bool TProDefineAEForm::eventFilter(QObject* watched, QEvent* event)
{
    // Events other than key presses go on to the dialog's usual handling.
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    // The filter covers both the combo and its inner edit, because key presses can reach either
    // one.
    if (watched == m_name || watched == m_name->lineEdit())
        return DBComboBox1KeyPress(key);
    if (watched == m_level)
        return DBEdit1KeyPress(key);
    if (watched == m_days)
        return DBEdit3KeyPress(key);
    if (watched == m_action)
        return DBEdit2KeyPress(key);
    return QDialog::eventFilter(watched, event);
}
