#include "app/Program.h"

#include "barn/BarnPeopleUnit.h"
#include "calendar/DatePickerUnit.h"
#include "cowops/NextLevelUnit.h"
#include "cowops/EntryLoop.h"
#include "cowops/OutUnit.h"
#include "cowops/Sel1CowUnit.h"
#include "data/DataUnit.h"
#include "data/WorkListModel.h"
#include "data/MultiUserUnit.h"
#include "cowops/CorrectForm.h"
#include "cowops/CowDialog.h"
#include "cowops/EntryLoop.h"
#include "data/Enrolments.h"
#include "group/CowHistoryForm.h"
#include "group/GroupRun.h"
#include "group/UndoRun.h"
#include "group/MessageBoardUnit.h"
#include "group/OutGroupUnit.h"
#include "group/SugestionUnit.h"
#include "protocols/ProDefineAEUnit.h"
#include "protocols/ProDefineUnit.h"
#include "report/ScorecardForm.h"
#include "ui/SideBar.h"
#include "ui/ToolsUnit.h"
#include "worklist/DailyList.h"
#include "worklist/MainUnit.h"

#include <QAction>
#include <QCheckBox>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QScreen>
#include <QShortcut>
#include <QSqlRecord>
#include <QTabBar>
#include <QTableView>

#include <functional>
#include <tuple>

Program::Program()
{
    // The order is fixed: the chooser and the services must exist before the data module,
    // whose creation connects and opens the shared data sets.
    m_main = std::make_unique<TMainForm>();
    m_datePicker = std::make_unique<TDatePickerForm>();
    m_board = std::make_unique<TMessageBoardForm>();
    m_multiUser = std::make_unique<TMultiUserForm>();
    m_tools = std::make_unique<TTools>();
    m_tools->setBoard(m_board.get());
    m_tools->setDatePicker(m_datePicker.get());
    m_tools->FormCreate();
    m_dm = std::make_unique<TDm>();
    m_nextLevel = std::make_unique<TNextLevlForm>();
    m_out = std::make_unique<TOutform>();
    m_outGroup = std::make_unique<TOutGroupForm>();
    m_sugestion = std::make_unique<TSugestionForm>();
    m_proDefine = std::make_unique<TProDefineForm>();
    m_proDefineAE = std::make_unique<TProDefineAEForm>();
    m_sel1Cow = std::make_unique<TSel1CowForm>();
    wireItems();
}

void Program::wireItems()
{
    // Entering cows into the protocol of the chosen tab (the first tab shows every protocol);
    // the list then stands on the last cow entered, when its filter shows it.
    m_main->setItemAction(TMainForm::EnterCow, [this] {
        const QTabBar* tabs = m_main->PrNamesTab();
        const QString proName = tabs->currentIndex() > 0 ? tabs->tabText(tabs->currentIndex()) : QString();
        if (!m_dm->TP_Work())
            return;
        standOn(entryloop::run(*m_sel1Cow, *m_dm->TP_Work(), *m_tools, proName));
    });
    m_main->setItemAction(TMainForm::SuggestedList, [this] { m_sugestion->showModal(); });
    m_main->setItemAction(TMainForm::BarnPeople, [this] {
        if (!m_dm->engine())
            return;
        TBarnPeopleForm form(m_dm->OstreloPasturaCon(), *m_dm->engine(), m_main.get());
        form.exec();
    });
    // With the group mode off, cows are advanced and taken out one by one through their dialogs,
    // shown again after each change; the list then stands on the last cow changed. With the
    // group mode on, these items belong to the group runs.
    m_groupRun = std::make_unique<GroupRun>(*m_main, *m_outGroup, *m_board, *m_tools, *m_dm);
    m_main->setGroupModeAction([this] { m_groupRun->dxCheckbox2Click(); });
    m_main->setItemAction(TMainForm::NextLevel, [this] {
        if (m_main->dxCheckbox2()->isChecked())
            m_groupRun->advanceAll();
        else
            standOn(m_nextLevel->runUntilCancelled());
    });
    m_main->setItemAction(TMainForm::ExitProtocol, [this] {
        if (m_main->dxCheckbox2()->isChecked()) {
            m_groupRun->takeOutAll();
            return;
        }
        QStringList reasons;
        if (!m_tools->Cow_FillWithFirstComments(QStringLiteral("علت خروج پروتكل"), reasons))
            return;
        m_out->setReasons(reasons);
        standOn(m_out->runUntilCancelled());
    });
    wireHistory();
    wireScorecard();
}

void Program::wireScorecard()
{
    // After every other item, so that no item's Alt key moves.
    const int item = m_main->dxWinXPBar1()->addItem(QStringLiteral("كارنامه پروتكل ها"));
    QObject::connect(m_main->dxWinXPBar1(), &SideBar::itemClicked, m_main.get(), [this, item](int clicked) {
        if (clicked == item)
            showScorecard();
    });
    auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_R), m_main.get());
    QObject::connect(shortcut, &QShortcut::activated, m_main.get(), [this] { showScorecard(); });
}

void Program::showScorecard()
{
    if (!m_dm->isOpen())
        return;
    DailyList* list = m_main->dailyList();
    TScorecardForm form(m_dm->OstreloPasturaCon(), *m_tools,
                        [list](const QString& condition, const QString& word) { list->showEnrolments(condition, word); },
                        m_main.get());
    form.showCard();
}

void Program::wireHistory()
{
    m_undoRun = std::make_unique<UndoRun>(*m_board, *m_tools, *m_dm);
    const QList<std::tuple<QString, QKeySequence, std::function<void()>>> entries = {
        {QStringLiteral("تاريخچه دام"), QKeySequence(Qt::CTRL | Qt::Key_H), [this] { showCowHistory(); }},
        {QStringLiteral("اصلاح ثبت"), QKeySequence(Qt::CTRL | Qt::Key_K), [this] { correctChosen(); }},
        {QStringLiteral("عمليات اخير و برگشت آنها"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z),
         [this] { showRecentRuns(); }},
        {QStringLiteral("برگشت آخرين عمليات"), QKeySequence(Qt::CTRL | Qt::Key_Z), [this] { m_undoRun->offerLast(); }},
    };
    QMenu* menu = m_main->CRDBGrid1()->findChild<QMenu*>(QStringLiteral("GridMenu"));
    if (menu)
        menu->addSeparator();
    for (const auto& [caption, keys, run] : entries) {
        if (menu) {
            QAction* action = menu->addAction(caption);
            action->setShortcut(keys);
            QObject::connect(action, &QAction::triggered, m_main.get(), run);
        }
        // The keys work from anywhere in the main window, the body box included.
        auto* shortcut = new QShortcut(keys, m_main.get());
        QObject::connect(shortcut, &QShortcut::activated, m_main.get(), run);
    }
    const int runsItem = m_main->dxWinXPBar1()->addItem(std::get<0>(entries.at(2)));
    QObject::connect(m_main->dxWinXPBar1(), &SideBar::itemClicked, m_main.get(), [this, runsItem](int item) {
        if (item == runsItem)
            showRecentRuns();
    });
}

bool Program::chosenEnrolment(qint64* proId, QString* serial, QString* body)
{
    Enrolments* unit = m_dm->TP_Work();
    if (!unit || !m_dm->TP_VWork())
        return false;
    QSqlRecord row;
    QString error;
    const QLineEdit* bodyBox = m_main->Edit1();
    if (bodyBox->hasFocus() && !TTools::IsBlank(bodyBox->text())) {
        // The cow whose body is typed: its open enrolment.
        Enrolment found;
        const Enrolments::Result result = unit->findOpen(bodyBox->text(), &found, &row);
        if (result.status == Enrolments::Status::Failed) {
            m_tools->ShowExceptMsg(cowdialog::lookupFailed(), result.reason);
            return false;
        }
        if (!result.ok()) {
            m_tools->ShowMsg(result.reason);
            return false;
        }
    } else {
        const int current = m_main->currentRow();
        const QVariant key = current >= 0 ? m_dm->TP_VWork()->keyAt(current) : QVariant();
        if (!key.isValid() || !unit->readView(key.toLongLong(), &row, &error)) {
            if (!error.isEmpty())
                m_tools->ShowExceptMsg(cowdialog::lookupFailed(), error);
            return false;
        }
    }
    *proId = row.value(QStringLiteral("ProID")).toLongLong();
    *serial = row.value(QStringLiteral("Serial")).toString();
    *body = row.value(QStringLiteral("Body")).toString();
    return true;
}

void Program::showCowHistory()
{
    qint64 proId = 0;
    QString serial, body;
    const Found typed = historyCow(&serial, &body);
    if (typed == Found::Failed || (typed == Found::None && !chosenEnrolment(&proId, &serial, &body)))
        return;
    TCowHistoryForm form(*m_dm->TP_Work(), *m_tools, m_main.get());
    form.showCow(serial, body);
}

Program::Found Program::historyCow(QString* serial, QString* body)
{
    // The cow typed in the body box has a history once it had any enrolment, open or not.
    Enrolments* unit = m_dm->TP_Work();
    const QLineEdit* bodyBox = m_main->Edit1();
    if (!unit || !bodyBox->hasFocus() || TTools::IsBlank(bodyBox->text()))
        return Found::None;
    QString error;
    QList<Enrolment> enrolments;
    if (!unit->serialOf(bodyBox->text(), serial, &error) ||
        (!serial->isEmpty() && !unit->cowEnrolments(*serial, &enrolments, &error))) {
        m_tools->ShowExceptMsg(cowdialog::lookupFailed(), error);
        return Found::Failed;
    }
    if (serial->isEmpty() || enrolments.isEmpty())
        return Found::None; // a cow in no protocol is told as before
    *body = Enrolments::paddedBody(bodyBox->text());
    return Found::Cow;
}

void Program::correctChosen()
{
    qint64 proId = 0;
    QString serial, body;
    if (!chosenEnrolment(&proId, &serial, &body))
        return;
    Enrolment enrolment;
    QString error;
    if (!m_dm->TP_Work()->read(proId, &enrolment, &error)) {
        if (!error.isEmpty())
            m_tools->ShowExceptMsg(cowdialog::lookupFailed(), error);
        return;
    }
    QStringList doctors, reasons;
    if (!entryloop::doctors(*m_tools, &doctors) ||
        !m_tools->Cow_FillWithFirstComments(QStringLiteral("علت خروج پروتكل"), reasons))
        return;
    TCorrectForm form(m_main.get());
    if (form.correct(enrolment, body, doctors, reasons) == QDialog::Accepted)
        standOn(proId);
}

void Program::showRecentRuns()
{
    if (!m_dm->TP_Work())
        return;
    TRecentRunsForm form(*m_undoRun, *m_tools, *m_dm, m_main.get());
    form.showRuns();
}

void Program::standOn(qint64 proId)
{
    const int row = proId > 0 ? m_dm->TP_VWork()->rowOf(proId) : -1;
    if (row >= 0)
        m_main->setCurrentRow(row);
}

Program::~Program()
{
    // Windows first, then the data module and the services they use.
    m_undoRun.reset();
    m_groupRun.reset();
    m_sel1Cow.reset();
    m_proDefineAE.reset();
    m_proDefine.reset();
    m_sugestion.reset();
    m_outGroup.reset();
    m_out.reset();
    m_nextLevel.reset();
    m_main.reset();
    m_dm.reset();
    m_tools.reset();
    m_multiUser.reset();
    m_board.reset();
    m_datePicker.reset();
}

void Program::showMainWindow()
{
    // Maximising is the window manager's work; without one the window would keep its size hint.
    // It is given the screen's whole working area first, so it fills the screen either way.
    if (const QScreen* screen = m_main->screen())
        m_main->setGeometry(screen->availableGeometry());
    m_main->showMaximized();
    // The board of a first start's installation stays on top through a hint to the window manager;
    // with none (a bare X server) the window shown last covers it, so it is raised above.
    if (m_board->isVisible())
        m_board->raise();
}
