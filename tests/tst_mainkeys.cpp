#include "app/Program.h"
#include "calendar/Clock.h"
#include "services/AppControl.h"
#include "ui/Dialogs.h"
#include "ui/SideBar.h"
#include "tests/EnrolmentProgram.h"
#include "tests/TestSupport.h"
#include "worklist/MainUnit.h"

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>
#include <QtTest>

namespace {
const QString kLeaveQuestion = QStringLiteral("از برنامه خارج مي شويد ؟");
}

// The main window from the keyboard: Escape asks before the program ends, the side bar's items
// have keys and are reached with Tab. On the enrolment farm of tests/EnrolmentFarm.h.
class TestMainKeys : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void escapeAsksFirst_data();
    void escapeAsksFirst();
    void enterInTheRealQuestionStays();
    void sideBarItemsHaveKeys();
    void tabReachesTheSideBar();
    void longCaptionTakesLines();
    void windowKeysFromTheBodyBox();

private:
    TMainForm* mainForm() const { return m_run.program()->mainForm(); }

    testsupport::EnrolmentProgram m_run;
};

void TestMainKeys::initTestCase()
{
    testsupport::initGuiTest();
    appclock::setToday(QDate(2026, 12, 11));
}

void TestMainKeys::init()
{
    testsupport::resetSession();
    QString error;
    QVERIFY2(m_run.start(&error), qPrintable(error));
}

void TestMainKeys::cleanup()
{
    Dialogs::setScripted(true);
    testsupport::closeLeftoverModals();
    QVERIFY(m_run.stop());
}

void TestMainKeys::escapeAsksFirst_data()
{
    QTest::addColumn<int>("answer"); // 0: the box closed unanswered
    QTest::addColumn<bool>("ends");
    QTest::newRow("yes") << Dialogs::Yes << true;
    QTest::newRow("no") << Dialogs::No << false;
    QTest::newRow("closed") << 0 << false;
}

void TestMainKeys::escapeAsksFirst()
{
    QFETCH(int, answer);
    QFETCH(bool, ends);
    if (answer)
        Dialogs::queueButton(answer);
    QTest::keyClick(mainForm()->CRDBGrid1(), Qt::Key_Escape);
    QCOMPARE(Dialogs::shownTexts(), QStringList{kLeaveQuestion});
    QCOMPARE(appcontrol::endRequested(), ends);
}

void TestMainKeys::enterInTheRealQuestionStays()
{
    Dialogs::setScripted(false);
    bool asked = false;
    QTimer::singleShot(0, this, [&] {
        QMessageBox* box = nullptr;
        QTRY_VERIFY((box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())));
        asked = box->text() == kLeaveQuestion;
        QTest::keyClick(box, Qt::Key_Return);
    });
    QTest::keyClick(mainForm()->CRDBGrid1(), Qt::Key_Escape);
    Dialogs::setScripted(true);
    QVERIFY(asked);
    QVERIFY(!appcontrol::endRequested());
    QVERIFY(mainForm()->isVisible());
}

void TestMainKeys::sideBarItemsHaveKeys()
{
    // The main window's bar: the captioned items in order, each naming its key.
    SideBar* bar = mainForm()->dxWinXPBar1();
    int keyed = 0;
    for (int i = 0; i < bar->count() && keyed < 10; ++i) {
        const QString tip = bar->itemWidget(i)->toolTip();
        if (bar->caption(i).trimmed().isEmpty()) {
            QCOMPARE(tip, QString());
            continue;
        }
        // As on the keys, whatever language the modifier's name is translated into.
        QCOMPARE(tip, QStringLiteral("Alt+%1").arg(++keyed % 10));
    }
    QCOMPARE(keyed, 10);

    // A bar of its own: a blank item has no key, a disabled one does nothing.
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* field = new QLineEdit(&window);
    layout->addWidget(field);
    auto* own = new SideBar(&window);
    layout->addWidget(own);
    own->addItem(QStringLiteral("a"));
    own->addItem(QStringLiteral(" "));
    own->addItem(QStringLiteral("b"));
    own->addItem(QStringLiteral("c"), false);
    window.show();
    QApplication::setActiveWindow(&window);
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QSignalSpy clicked(own, &SideBar::itemClicked);
    for (const int digit : {1, 2, 3})
        QTest::keyClick(field, Qt::Key(Qt::Key_0 + digit), Qt::AltModifier);
    QCOMPARE(clicked.size(), 2);
    QCOMPARE(clicked.at(0).at(0).toInt(), 0);
    QCOMPARE(clicked.at(1).at(0).toInt(), 2);
}

void TestMainKeys::tabReachesTheSideBar()
{
    QApplication::setActiveWindow(mainForm());
    QVERIFY(QTest::qWaitForWindowActive(mainForm()));
    SideBar* bar = mainForm()->dxWinXPBar1();
    mainForm()->CRDBGrid1()->setFocus();
    QWidget* reached = nullptr;
    for (int i = 0; i < 60 && !reached; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        if (bar->isAncestorOf(QApplication::focusWidget()))
            reached = QApplication::focusWidget();
    }
    QVERIFY(reached);
    QVERIFY(reached->property("sideBarCaption").isValid());
}

void TestMainKeys::longCaptionTakesLines()
{
    // The group mode's captions name the chosen cows: the longest of them is shown whole, in
    // lines within the bar, and the caption itself stays as it was given.
    SideBar* bar = mainForm()->dxWinXPBar1();
    const QString caption = QStringLiteral("انتقال 630 دام انتخاب شده به مرحله بعد ");
    bar->setCaption(TMainForm::NextLevel, caption);
    QCOMPARE(bar->caption(TMainForm::NextLevel), caption);
    auto* item = qobject_cast<QPushButton*>(bar->itemWidget(TMainForm::NextLevel));
    QVERIFY(item);
    const QStringList lines = item->text().split(u'\n');
    QCOMPARE(lines.join(u' ').simplified(), caption.simplified());
    for (const QString& line : lines)
        QVERIFY2(item->fontMetrics().horizontalAdvance(line) <= bar->width() - 12, qPrintable(line));
    QTRY_VERIFY(item->height() >= lines.size() * item->fontMetrics().height());
    if (const QString dir = qEnvironmentVariable("VETRILO_SCREENSHOT_DIR"); !dir.isEmpty())
        bar->grab().save(dir + QStringLiteral("/side-bar-chosen.png"));
}

void TestMainKeys::windowKeysFromTheBodyBox()
{
    // Typing in the body box, Ctrl+Z still offers to undo the last run (the box's own undo does
    // not take the key), and Ctrl+W still opens the worksheet.
    QApplication::setActiveWindow(mainForm());
    QVERIFY(QTest::qWaitForWindowActive(mainForm()));
    auto* body = mainForm()->findChild<QLineEdit*>(QStringLiteral("Edit1"));
    QVERIFY(body);
    body->setFocus();
    QTest::keyClicks(body, QStringLiteral("12"));
    Dialogs::clearShown();
    QTest::keyClick(body, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(Dialogs::shown().size(), 1); // the question, or that there is no run to undo
    QCOMPARE(body->text(), QStringLiteral("12"));
    bool worksheet = false;
    QTimer::singleShot(0, this, [&] {
        if (auto* dialog = QApplication::activeModalWidget(); dialog && dialog->objectName() == QLatin1String("WorksheetForm")) {
            worksheet = true;
            dialog->close();
        }
    });
    QTest::keyClick(body, Qt::Key_W, Qt::ControlModifier);
    QVERIFY(worksheet);
}

QTEST_MAIN(TestMainKeys)
#include "tst_mainkeys.moc"
