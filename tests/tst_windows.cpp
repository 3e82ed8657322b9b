// The program's windows as the user meets them: which window is above which, what a box shows,
// where the board stands and what the chooser and the standard dialogs look like.
#include "data/MultiUserUnit.h"
#include "group/MessageBoardUnit.h"
#include "services/AppIdentity.h"
#include "ui/Dialogs.h"
#include "ui/ToolsUnit.h"
#include "tests/TestSupport.h"

#include <QAbstractButton>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QScreen>
#include <QtTest>

#include <functional>
#include <memory>

class TestWindows : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before any test, so the GUI test setup and the application identity hold for every
    // slot, including the name check in standardWordsArePersian.
    void initTestCase();
    // Each test gets a new session and a new board and tools pair, with the tools pointed at that
    // board, so no window state carries over from one test to the next.
    void init();
    void cleanup();

    void boxesStandAboveBoardAndWaitBox_data();
    void boxesStandAboveBoardAndWaitBox();
    void waitBoxShowsItsLines();
    void boardTitleBarStaysOnScreen();
    void chooserShowsThreeReadableColumns();
    void standardWordsArePersian();

private:
    std::unique_ptr<TMessageBoardForm> m_board;
    std::unique_ptr<TTools> m_tools;
};

void TestWindows::initTestCase()
{
    testsupport::initGuiTest();
    appidentity::apply();
}

void TestWindows::init()
{
    testsupport::resetSession();
    m_board = std::make_unique<TMessageBoardForm>();
    m_tools = std::make_unique<TTools>();
    m_tools->setBoard(m_board.get());
}

// Scripted mode is switched back on first, in case a failed check inside
// boxesStandAboveBoardAndWaitBox returned before doing it.
void TestWindows::cleanup()
{
    Dialogs::setScripted(true);
    const bool leftover = testsupport::closeLeftoverModals();
    m_tools.reset();
    m_board.reset();
    // Checked only after both objects are released, because QVERIFY returns at once and would
    // otherwise leave them alive for the next test.
    QVERIFY(!leftover);
}

// ---------------------------------------------------------------- stacking

using Ask = std::function<void(TTools*)>;
// Needed so QTest::addColumn<Ask> and QFETCH can store and read back a std::function.
Q_DECLARE_METATYPE(Ask)

void TestWindows::boxesStandAboveBoardAndWaitBox_data()
{
    QTest::addColumn<bool>("boardShown");
    QTest::addColumn<Ask>("ask");
    // Each prompt carries a carriage return, which the box must show as a line break; see the
    // label check in the test.
    const Ask message = [](TTools* t) { t->ShowMsg(QStringLiteral("در مورد \rنصب")); };
    const Ask error = [](TTools* t) { t->ShowExceptMsg(QStringLiteral("خطا\rدستور"), QStringLiteral("reason")); };
    const Ask question = [](TTools* t) { t->AskYesNo(QStringLiteral("حذف شود ؟\rمطمئن هستيد")); };
    const Ask input = [](TTools* t) {
        QString value;
        // The entered value is thrown away; the dialog handler types "x" into the line edit so the
        // box can be accepted.
        t->InQuery(QStringLiteral("نام\rفيلتر"), value);
    };
    QTest::newRow("message over the board") << true << message;
    QTest::newRow("error over the board") << true << error;
    QTest::newRow("question over the board") << true << question;
    QTest::newRow("input over the board") << true << input;
    // Without the board, the parent check is skipped and the board must still be hidden when the
    // call returns.
    QTest::newRow("message with only the wait box") << false << message;
    QTest::newRow("question with only the wait box") << false << question;
}

void TestWindows::boxesStandAboveBoardAndWaitBox()
{
    QFETCH(bool, boardShown);
    QFETCH(Ask, ask);
    // The wait box comes up first, so the test can see it hidden while the box is open and shown
    // again afterwards.
    m_tools->ShowBoxMessage();
    QWidget* waitBox = m_tools->waitBox();
    QVERIFY(QTest::qWaitForWindowExposed(waitBox));
    if (boardShown) {
        // Recording a message and stopping is what brings the board up here, as the exposure wait
        // that follows checks.
        m_board->StartRecording(true, QStringLiteral("نصب"));
        m_board->PostThisMessage(QStringLiteral("1"), QStringLiteral("خطا"));
        m_board->StopRecording();
        QVERIFY(QTest::qWaitForWindowExposed(m_board.get()));
    }

    bool seen = false;
    Dialogs::setScripted(false);
    // Registered before ask() runs, because the box appears inside that call; seen proves the
    // handler ran at all.
    testsupport::onModal<QDialog>([&](QDialog* box) {
        seen = true;
        // Kept on top like the board, owned by the board when it shows, and the one with the keys.
        QVERIFY(box->windowFlags() & Qt::WindowStaysOnTopHint);
        if (boardShown)
            QCOMPARE(box->parentWidget(), m_board.get());
        QVERIFY(!waitBox->isVisible());
        // Activation arrives through window events, so it is polled until it matches rather than
        // read once.
        QTRY_COMPARE(QApplication::activeWindow(), box);
        // A carriage return breaks the line.
        bool twoLines = false;
        for (const QLabel* label : box->findChildren<QLabel*>())
            twoLines = twoLines || (label->text().contains(u'\n') && !label->text().contains(u'\r'));
        QVERIFY(twoLines);
        if (auto* edit = box->findChild<QLineEdit*>())
            edit->setText(QStringLiteral("x"));
        // Return goes to the focused widget if there is one, otherwise to the box, and answers it
        // through its default button.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : box, Qt::Key_Return);
    });
    ask(m_tools.get());
    Dialogs::setScripted(true);

    QVERIFY(seen);
    // No modal may remain once ask() returns, so each kind of box is closed by that single key
    // press.
    QVERIFY(!QApplication::activeModalWidget());
    QVERIFY(waitBox->isVisible()); // back once the box is answered
    QCOMPARE(m_board->isVisible(), boardShown);
}

// ---------------------------------------------------------------- the wait box and the board

void TestWindows::waitBoxShowsItsLines()
{
    const QString text = QStringLiteral("لطفا صبر كنيد \rنرم افزاركنترل دام در پروتكل");
    m_tools->ShowBoxMessage();
    // Width with the default text, kept to show that the longer two-line text never makes the box
    // narrower.
    const int firstWidth = m_tools->waitBox()->width();
    m_tools->ShowBoxMessage(text);
    QWidget* box = m_tools->waitBox();
    auto* label = box->findChild<QLabel*>(QStringLiteral("WaitText"));
    QVERIFY(QTest::qWaitForWindowExposed(box));
    QCOMPARE(label->text(), QStringLiteral("لطفا صبر كنيد \nنرم افزاركنترل دام در پروتكل"));
    // Both lines whole: the box grew where the first text was too narrow, never below 53 pixels.
    QVERIFY(label->width() >= label->sizeHint().width());
    QVERIFY(label->height() >= label->sizeHint().height());
    QVERIFY(box->width() >= firstWidth);
    QVERIFY(box->height() >= 53);
    // The box must sit exactly in the middle of the screen's available area, not of the whole
    // screen.
    QCOMPARE(box->geometry().center(), box->screen()->availableGeometry().center());
    // A screenshot is saved only when the environment variable names a folder.
    if (const QString shot = qEnvironmentVariable("VETRILO_SHOTS"); !shot.isEmpty())
        box->grab().save(shot + QStringLiteral("/waitbox.png"));
}

void TestWindows::boardTitleBarStaysOnScreen()
{
    m_board->StartRecording(true, QStringLiteral("مشخصات"));
    m_board->StopRecording();
    QVERIFY(QTest::qWaitForWindowExposed(m_board.get()));
    const QRect screen = m_board->screen()->availableGeometry();
    // Once shown, the board's frame, title bar included, starts exactly at the top of the
    // available area.
    QCOMPARE(m_board->frameGeometry().top(), screen.top());
    // A window manager that puts the title bar above the screen: the board comes back down.
    m_board->move(m_board->x(), screen.top() - 25);
    // The correction may come only after the move is handled, so the top is polled until it
    // returns.
    QTRY_COMPARE(m_board->frameGeometry().top(), screen.top());
    // Anywhere on the screen is the user's choice.
    m_board->move(m_board->x(), screen.top() + 40);
    // Gives any correction a short chance to run; the top must still be where the user put it.
    QTest::qWait(20);
    QCOMPARE(m_board->frameGeometry().top(), screen.top() + 40);
}

// ---------------------------------------------------------------- the chooser

void TestWindows::chooserShowsThreeReadableColumns()
{
    TMultiUserForm chooser;
    QStringList names;
    // Forty names are more than three columns can show at once, so the list has to scroll
    // sideways.
    for (int i = 1; i <= 40; ++i)
        names.append(QStringLiteral("دامداري نمونه %1").arg(i));
    chooser.setNames(names); // before the window shows, as the start-up does
    chooser.show();
    QVERIFY(QTest::qWaitForWindowExposed(&chooser));
    if (const QString shot = qEnvironmentVariable("VETRILO_SHOTS"); !shot.isEmpty())
        chooser.grab().save(shot + QStringLiteral("/chooser.png"));
    QListWidget* list = chooser.RadioGroup1();
    QSet<int> columns;
    for (int i = 0; i < list->count(); ++i) {
        const QRect cell = list->visualItemRect(list->item(i));
        // The cell must be at least as wide as its text drawn in the list's font, or the name
        // would be cut.
        QVERIFY2(cell.width() >= list->fontMetrics().horizontalAdvance(names.at(i)),
                 qPrintable(QStringLiteral("%1 is cut").arg(i)));
        // Only cells wholly inside the viewport count, so a column scrolled partly out of view is
        // not counted.
        if (list->viewport()->rect().contains(cell))
            columns.insert(cell.left());
    }
    // Distinct left edges of the fully visible cells give the number of columns, which must be
    // three.
    QCOMPARE(columns.size(), 3);
}

// ---------------------------------------------------------------- Persian throughout

void TestWindows::standardWordsArePersian()
{
    QCOMPARE(QCoreApplication::applicationName(), appidentity::toolName());
    QFileDialog dialog(nullptr, QStringLiteral("ذخيره"));
    // The non-native dialog is built from widgets, so its labels and buttons can be found as
    // children.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // These are the English default words of the widget file dialog; finding any of them means the
    // Persian words were not applied.
    const QStringList english{QStringLiteral("&Save"), QStringLiteral("Save"), QStringLiteral("Cancel"),
                              QStringLiteral("Look in:"), QStringLiteral("File name:")};
    int labels = 0;
    for (const QLabel* label : dialog.findChildren<QLabel*>()) {
        QVERIFY2(!english.contains(label->text()), qPrintable(label->text()));
        ++labels;
    }
    // Makes sure labels were actually checked, so the loop above could not pass with nothing to
    // inspect.
    QVERIFY(labels > 0);
    for (const QAbstractButton* button : dialog.findChild<QDialogButtonBox*>()->buttons())
        QVERIFY2(!english.contains(button->text()), qPrintable(button->text()));
}

// Builds the application object and runs each private slot, with init before and cleanup after
// every test.
QTEST_MAIN(TestWindows)
#include "tst_windows.moc"
