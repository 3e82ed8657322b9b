/*
 * Tests the message board window, which records key=value rows during a run and can save them to a
 * text file. init builds a fresh TMessageBoardForm and a temporary folder for each case, and the
 * accessors find the board's parts by object name. Most cases call StartRecording, post rows with
 * PostThisMessage and call StopRecording, then check the list model, the count label, the buttons
 * and the busy strip. The save cases first queue a scripted answer in Dialogs (a file path or a
 * cancel) and then click save. They then check the written bytes, the paths handed to
 * platform::openedPaths and the texts of the boxes shown. cleanup destroys the board before the
 * folder and fails the case if a modal window was still open.
 */
#include "group/BusyIndicator.h"
#include "group/MessageBoardUnit.h"
#include "platform/Platform.h"
#include "ui/Dialogs.h"
#include "ui/SavedFiles.h"
#include "services/TextFile.h"
#include "tests/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {
// Counts the paint events of whatever widget it is installed on, so a test can tell whether a
// repaint actually happened rather than only being scheduled.
struct PaintCounter : QObject
{
    // Paints seen since installation or since the test last set it back to zero.
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        // Returning false lets the paint go on to the widget; returning true would swallow it and
        // the widget would stop redrawing.
        return false;
    }
};

// Text before the row count on the count label; with 12 rows the label reads this prefix followed
// by "12".
const QString kCountPrefix = QStringLiteral("تعداد سطر : ");
const QString kBackCaption = QStringLiteral("برگشت");
const QString kSaveCaption = QStringLiteral("ذخيره گزارش");
const QString kEmptyList = QStringLiteral("ليست خالي است");
const QString kGroupExitTitle = QStringLiteral("خروج دام از پروتكل");
// Key written on continuation rows: a value split over three rows gives "k=…", then this text plus
// "=…" twice.
const QString kMore = QStringLiteral(" .. ");

// Builds a run of identical characters, e.g. chars(3, 'a') gives "aaa", so the data rows can hit
// the 70-character row width exactly.
QString chars(int count, char c)
{
    return QString(count, QLatin1Char(c));
}
} // namespace

// QtTest runs init before and cleanup after each private slot, so every case below starts from a
// new board and an empty folder.
class tst_MessageBoard : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void splitsLongValues_data();
    void splitsLongValues();
    void showsKeyAndValueSplitAtFirstEquals();
    void countsEveryRowIncludingContinuations();
    void runDisablesButtonsAndShowsBusyStrip();
    void busyStripMovesPerRowAndStaysInside();
    void progressBetweenPaintsAndStop();
    void lastRowOfBurstGetsPainted();
    void startRecordingStretchesToScreenHeight();
    void keyColumnSideFollowsDirection_data();
    void keyColumnSideFollowsDirection();
    void keysGoBack_data();
    void keysGoBack();
    void postWhileHiddenAfterRunAppends();

    void saveEmptyBoardWritesNothing();
    void saveProposesName_data();
    void saveProposesName();
    void saveWritesCodePageFileAndOpensIt();
    void saveWithNoViewerSaysSo();
    void saveCancelledWritesNothing();
    void saveFailureReportsAndKeepsRows();

private:
    // Each accessor searches the board's children on every call and returns null if no child has
    // that name; init checks all five once, so the cases dereference them directly.
    QTableView* list() const { return m_board->findChild<QTableView*>(QStringLiteral("MessageList")); }
    QPushButton* back() const { return m_board->findChild<QPushButton*>(QStringLiteral("dxButton1")); }
    QPushButton* save() const { return m_board->findChild<QPushButton*>(QStringLiteral("dxButton2")); }
    QLabel* count() const { return m_board->findChild<QLabel*>(QStringLiteral("Label1")); }
    BusyIndicator* busy() const { return m_board->findChild<BusyIndicator*>(QStringLiteral("PBT")); }
    // Lists only files directly in the temporary folder, so an empty list means the board wrote
    // nothing there.
    QStringList savedFiles() const { return QDir(m_dir->path()).entryList(QDir::Files); }

    // Rebuilt in each init, so rows, the stop flag and the window position of one case cannot
    // carry into the next.
    std::unique_ptr<TMessageBoardForm> m_board;
    std::unique_ptr<QTemporaryDir> m_dir;
};

void tst_MessageBoard::initTestCase()
{
    testsupport::initGuiTest();
}

void tst_MessageBoard::init()
{
    // The session is reset before the board is built, so the board starts from the state this
    // helper sets.
    testsupport::resetSession();
    m_board = std::make_unique<TMessageBoardForm>();
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // All later cases depend on these children being present; the caption checks tie the button
    // names to the two visible buttons.
    QVERIFY(list() && back() && save() && count() && busy());
    QCOMPARE(back()->text(), kBackCaption);
    QCOMPARE(save()->text(), kSaveCaption);
}

void tst_MessageBoard::cleanup()
{
    // The board goes first and the folder second, so the board is destroyed before its temporary
    // files are removed. closeLeftoverModals returns true when it had to close a window, and that
    // fails the case.
    m_board.reset();
    m_dir.reset();
    QVERIFY(!testsupport::closeLeftoverModals());
}

// Each value row holds at most 70 characters. Example: 71 'a' gives "k=" plus 70 'a', then kMore +
// "=a" carrying the last character.
void tst_MessageBoard::splitsLongValues_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QStringList>("lines");

    QTest::newRow("70 chars, one row") << "k" << chars(70, 'a') << QStringList{"k=" + chars(70, 'a')};
    QTest::newRow("71 chars, one char carried on")
        << "k" << chars(71, 'a') << QStringList{"k=" + chars(70, 'a'), kMore + "=a"};
    // Rows break after the last blank within 70 characters, so no word is cut in two.
    QTest::newRow("words kept whole")
        << "k" << chars(60, 'a') + u' ' + chars(20, 'b') + u' ' + chars(5, 'c')
        << QStringList{"k=" + chars(60, 'a') + u' ', kMore + "=" + chars(20, 'b') + u' ' + chars(5, 'c')};
    // The blank is the 70th character, so 69 'a' plus the blank exactly fill the first row and the
    // break falls right after it.
    QTest::newRow("blank exactly at position 70")
        << "k" << chars(69, 'a') + u' ' + chars(10, 'b')
        << QStringList{"k=" + chars(69, 'a') + u' ', kMore + "=" + chars(10, 'b')};
    // The blank is the 71st character and does not fit. The first 70 characters contain no blank,
    // so they are cut at 70 and the continuation row begins with the blank.
    QTest::newRow("blank at 71 is in the next row")
        << "k" << chars(70, 'a') + u' ' + chars(10, 'b')
        << QStringList{"k=" + chars(70, 'a'), kMore + "=" + u' ' + chars(10, 'b')};
    // Only a word longer than a row is cut, at 70.
    QTest::newRow("150 chars, no blank")
        << "k" << chars(150, 'a')
        << QStringList{"k=" + chars(70, 'a'), kMore + "=" + chars(70, 'a'), kMore + "=" + chars(10, 'a')};
    // Even an empty value yields one row, so the count and the list never drop a posted message.
    QTest::newRow("empty value, one row") << "k" << QString() << QStringList{"k="};
    QTest::newRow("empty key stays empty") << QString() << "v" << QStringList{"=v"};
}

void tst_MessageBoard::splitsLongValues()
{
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QStringList, lines);

    // Every row of data runs in a new recording, so lines() holds only this case's rows as
    // "key=value" strings.
    m_board->StartRecording(true, kGroupExitTitle);
    m_board->PostThisMessage(key, value);
    QCOMPARE(m_board->lines(), lines);
}

void tst_MessageBoard::showsKeyAndValueSplitAtFirstEquals()
{
    m_board->StartRecording(true, kGroupExitTitle);
    // A plain row, for comparison with the row whose key contains an "=".
    m_board->PostThisMessage(QStringLiteral("1234"), kGroupExitTitle);
    // Kept as "a=b=c": on the way back the key's own "=" becomes the separator.
    m_board->PostThisMessage(QStringLiteral("a=b"), QStringLiteral("c"));

    // The list shows each stored line as two columns, split at the first "="; "a=b=c" becomes key
    // "a" and value "b=c".
    const QAbstractItemModel* model = list()->model();
    QCOMPARE(model->rowCount(), 2);
    QCOMPARE(model->columnCount(), 2);
    QCOMPARE(model->index(0, 0).data().toString(), QStringLiteral("1234"));
    QCOMPARE(model->index(0, 1).data().toString(), kGroupExitTitle);
    QCOMPARE(model->index(1, 0).data().toString(), QStringLiteral("a"));
    QCOMPARE(model->index(1, 1).data().toString(), QStringLiteral("b=c"));
    // The value cells cannot be edited from the list.
    QVERIFY(!(model->flags(model->index(0, 1)) & Qt::ItemIsEditable));
}

void tst_MessageBoard::countsEveryRowIncludingContinuations()
{
    m_board->StartRecording(true, kGroupExitTitle);
    // The label stays blank until the first row arrives, not "prefix 0".
    QVERIFY(count()->text().isEmpty());
    // 60 'a', a blank and 40 'a' make 101 characters. The row breaks after the blank (61
    // characters), and the 40 'a' form a second row, so one post already counts 2.
    m_board->PostThisMessage(QStringLiteral("1"), chars(60, 'a') + u' ' + chars(40, 'a'));
    QCOMPARE(count()->text(), kCountPrefix + "2");
    for (int i = 0; i < 10; ++i)
        m_board->PostThisMessage(QString::number(i), QStringLiteral("x"));
    m_board->StopRecording();
    // The 2 rows of the long value plus 10 one-row posts give 12.
    QCOMPARE(count()->text(), kCountPrefix + "12");

    // A new run empties both the rows and the count.
    m_board->StartRecording(true, kGroupExitTitle);
    QVERIFY(m_board->lines().isEmpty());
    QVERIFY(count()->text().isEmpty());
    // The title passed to StartRecording becomes the window title.
    QCOMPARE(m_board->windowTitle(), kGroupExitTitle);
}

void tst_MessageBoard::runDisablesButtonsAndShowsBusyStrip()
{
    // A new board is hidden with its strip hidden until a run starts.
    QVERIFY(!m_board->isVisible());
    QVERIFY(busy()->isHidden());

    m_board->StartRecording(true, kGroupExitTitle);
    QVERIFY(m_board->isVisible());
    QVERIFY(!m_board->isModal());
    // Non-modal and on top, so the program keeps working while the board stays visible.
    QVERIFY(m_board->windowFlags() & Qt::WindowStaysOnTopHint);
    QVERIFY(!back()->isEnabled());
    QVERIFY(!save()->isEnabled());
    // During a run both buttons are disabled and the strip shows, until StopRecording enables them
    // and hides it.
    QVERIFY(busy()->isVisible());

    m_board->PostThisMessage(QStringLiteral("k"), QStringLiteral("v"));
    QVERIFY(!back()->isEnabled());
    QVERIFY(busy()->isVisible());

    m_board->StopRecording();
    QVERIFY(m_board->isVisible());
    QVERIFY(back()->isEnabled());
    QVERIFY(save()->isEnabled());
    QVERIFY(busy()->isHidden());
    // One short post is one row, unaffected by the button and strip changes around it.
    QCOMPARE(m_board->lines().size(), 1);
}

void tst_MessageBoard::busyStripMovesPerRowAndStaysInside()
{
    m_board->StartRecording(true, kGroupExitTitle);
    // The block's left edge can range from 0 to the strip width minus the block width.
    const int travel = busy()->width() - BusyIndicator::kBlockWidth;
    // Keeps the first step well inside the range, so it is not shortened by a turn at an end and
    // must move exactly kStepsPerTick.
    QVERIFY(travel > BusyIndicator::kStepsPerTick);

    const int before = busy()->blockPosition();
    m_board->PostThisMessage(QStringLiteral("k"), QStringLiteral("v"));
    // Each posted row advances the block by one tick's step; qAbs allows either direction.
    QCOMPARE(qAbs(busy()->blockPosition() - before), BusyIndicator::kStepsPerTick);

    // Long enough to reach both ends: the block turns back and never leaves the strip.
    bool turned = false;
    const bool forward = busy()->movingForward();
    // 2 * travel ticks are more than enough to cross the range and reach an end at least once,
    // whatever the step size.
    for (int i = 0; i < 2 * travel; ++i) {
        busy()->tick();
        QVERIFY(busy()->blockPosition() >= 0 && busy()->blockPosition() <= travel);
        // A change of direction compared with the start shows that the block bounced at an end.
        turned = turned || busy()->movingForward() != forward;
    }
    QVERIFY(turned);
}

void tst_MessageBoard::progressBetweenPaintsAndStop()
{
    // Stop button and progress label are found by name and exist before any run.
    auto* stop = m_board->findChild<QPushButton*>(QStringLiteral("StopButton"));
    auto* progress = m_board->findChild<QLabel*>(QStringLiteral("Progress"));
    QVERIFY(stop && progress);
    m_board->StartRecording(true, kGroupExitTitle);
    // A run that cannot be stopped shows neither.
    QVERIFY(!stop->isVisible() && !progress->isVisible());
    // With a total set, both appear. The label starts at "0 از 200", i.e. done count, separator,
    // total.
    m_board->startProgress(200);
    QVERIFY(stop->isVisible() && stop->isEnabled() && progress->isVisible());
    QCOMPARE(stop->text(), QStringLiteral("توقف"));
    QCOMPARE(progress->text(), QStringLiteral("0 از 200"));

    // The line is drawn anew when the board paints, not for every item of a burst.
    QTest::qWait(60);
    m_board->setProgress(50);
    m_board->PostThisMessage(QStringLiteral("k"), QStringLiteral("v"));
    const QRegularExpression withTimeLeft(QStringLiteral("^50 از 200      زمان باقي مانده : \\d+:\\d\\d$"));
    QVERIFY2(withTimeLeft.match(progress->text()).hasMatch(), qPrintable(progress->text()));
    // Posted right after the previous paint, so the label keeps the old 50 while progressText
    // already holds 51.
    m_board->setProgress(51);
    m_board->PostThisMessage(QStringLiteral("k"), QStringLiteral("v"));
    QVERIFY(progress->text().startsWith(QStringLiteral("50 از 200")));
    QVERIFY(m_board->progressText().startsWith(QStringLiteral("51 از 200")));

    QVERIFY(!m_board->stopRequested());
    // The click only sets a flag that the running work can poll, and disables the button so it
    // cannot be pressed twice.
    QTest::mouseClick(stop, Qt::LeftButton);
    QVERIFY(m_board->stopRequested());
    QVERIFY(!stop->isEnabled());
    m_board->StopRecording();
    // StopRecording hides both again and enables "back".
    QVERIFY(!stop->isVisible() && !progress->isVisible());
    QVERIFY(back()->isEnabled());
    // The next run starts unstopped.
    m_board->StartRecording(true, kGroupExitTitle);
    m_board->startProgress(3);
    // startProgress clears the stop request and enables the button for the new run.
    QVERIFY(!m_board->stopRequested() && stop->isEnabled());
}

void tst_MessageBoard::lastRowOfBurstGetsPainted()
{
    m_board->StartRecording(true, kGroupExitTitle);
    PaintCounter counter;
    // The filter counts only the count label's paints, which follow each row.
    count()->installEventFilter(&counter);
    for (int i = 0; i < 50; ++i)
        m_board->PostThisMessage(QString::number(i), QStringLiteral("v"));

    // Posted microseconds after the one before, so its paint is held back; it must still come,
    // either within the post or when the events are next served.
    counter.paints = 0;
    m_board->PostThisMessage(QStringLiteral("last"), QStringLiteral("v"));
    // Serving the pending events lets a repaint that was held back and scheduled for later arrive.
    QCoreApplication::processEvents();
    QVERIFY(counter.paints > 0);
}

void tst_MessageBoard::startRecordingStretchesToScreenHeight()
{
    m_board->show();
    // The x position is set before the run to check that only the height and top change.
    m_board->move(37, 120);
    const int x = m_board->frameGeometry().x();
    m_board->StartRecording(true, kGroupExitTitle);

    const QRect available = m_board->screen()->availableGeometry();
    // The frame fills the screen's usable height minus 40 pixels, starting at its top, and keeps
    // its horizontal position.
    QCOMPARE(m_board->frameGeometry().height(), available.height() - 40);
    QCOMPARE(m_board->frameGeometry().top(), available.top());
    QCOMPARE(m_board->frameGeometry().x(), x);
}

void tst_MessageBoard::keyColumnSideFollowsDirection_data()
{
    QTest::addColumn<bool>("rightToLeft");
    QTest::newRow("right to left") << true;
    QTest::newRow("left to right") << false;
}

void tst_MessageBoard::keyColumnSideFollowsDirection()
{
    QFETCH(bool, rightToLeft);
    m_board->StartRecording(rightToLeft, kGroupExitTitle);
    m_board->PostThisMessage(QStringLiteral("k"), QStringLiteral("v"));
    QTableView* view = list();
    // The centres of the two cells of the first row show which side each column is drawn on.
    const int keyX = view->visualRect(view->model()->index(0, 0)).center().x();
    const int valueX = view->visualRect(view->model()->index(0, 1)).center().x();
    // Right to left puts the key column on the right, left to right on the left.
    QCOMPARE(keyX > valueX, rightToLeft);
}

void tst_MessageBoard::keysGoBack_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("release");
    QTest::addColumn<bool>("hides");

    // Return and keypad Enter hide on press, while Escape hides only when released, so a press
    // alone leaves the board up.
    QTest::newRow("Return pressed") << int(Qt::Key_Return) << false << true;
    QTest::newRow("keypad Enter pressed") << int(Qt::Key_Enter) << false << true;
    QTest::newRow("Esc released") << int(Qt::Key_Escape) << true << true;
    QTest::newRow("Esc pressed only") << int(Qt::Key_Escape) << false << false;
}

void tst_MessageBoard::keysGoBack()
{
    QFETCH(int, key);
    QFETCH(bool, release);
    QFETCH(bool, hides);

    m_board->StartRecording(true, kGroupExitTitle);
    m_board->PostThisMessage(QStringLiteral("1"), QStringLiteral("a"));
    // The list has the focus; the board still sees the key first, and the back button being
    // disabled during the run does not matter.
    QWidget* target = list();
    if (release)
        QTest::keyRelease(target, Qt::Key(key));
    else
        QTest::keyPress(target, Qt::Key(key));
    QCOMPARE(m_board->isVisible(), !hides);
    // The board's LogBoard side keeps its own showing flag, which must agree with the widget's
    // visibility.
    QCOMPARE(static_cast<LogBoard*>(m_board.get())->isShowing(), !hides);

    // The next row shows the board again, still recording.
    m_board->PostThisMessage(QStringLiteral("2"), QStringLiteral("b"));
    QVERIFY(m_board->isVisible());
    QVERIFY(!back()->isEnabled());
    QVERIFY(busy()->isVisible());
    QCOMPARE(m_board->lines(), (QStringList{"1=a", "2=b"}));
}

void tst_MessageBoard::postWhileHiddenAfterRunAppends()
{
    m_board->StartRecording(true, kGroupExitTitle);
    m_board->PostThisMessage(QStringLiteral("1"), QStringLiteral("a"));
    // After StopRecording, "back" hides the board without clearing its rows.
    m_board->StopRecording();
    QTest::mouseClick(back(), Qt::LeftButton);
    QVERIFY(!m_board->isVisible());

    // A later post outside a run shows the board and appends to the old rows instead of starting a
    // new list.
    m_board->PostThisMessage(QStringLiteral("2"), QStringLiteral("b"));
    QVERIFY(m_board->isVisible());
    QCOMPARE(m_board->lines(), (QStringList{"1=a", "2=b"}));
    QCOMPARE(count()->text(), kCountPrefix + "2");
    QVERIFY(back()->isEnabled());
    // No run is active, so the board stays in its stopped state: "back" enabled, strip hidden.
    QVERIFY(busy()->isHidden());
}

void tst_MessageBoard::saveEmptyBoardWritesNothing()
{
    m_board->StartRecording(true, kGroupExitTitle);
    m_board->StopRecording();
    // A file answer is queued so the test can tell whether the save dialog ever asked for it.
    Dialogs::queueFile(m_dir->filePath(QStringLiteral("report")));
    QTest::mouseClick(save(), Qt::LeftButton);

    QCOMPARE(Dialogs::shownTexts(), QStringList{kEmptyList});
    QCOMPARE(Dialogs::shown().first().kind, Dialogs::Kind::Plain);
    // The queued file is still pending, and nothing was written or opened, because the empty-list
    // message stops the save first.
    QCOMPARE(Dialogs::pendingAnswers(), 1); // the save dialog was never opened
    QVERIFY(savedFiles().isEmpty());
    QVERIFY(platform::openedPaths().isEmpty());
}

void tst_MessageBoard::saveProposesName_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("proposed");

    // 17 underscores, a value that passes into the name unchanged.
    const QString underscores = chars(17, '_');
    // Key and value stay apart: a body number never runs into the level after it.
    QTest::newRow("group exit") << kGroupExitTitle << "1234" << underscores
                                << kGroupExitTitle + " 1234 " + underscores;
    QTest::newRow("body and level apart") << kGroupExitTitle << "720322" << QStringLiteral("به 3")
                                          << kGroupExitTitle + QStringLiteral(" 720322 به 3");
    QTest::newRow("date loses its slashes") << kGroupExitTitle << "00412"
                                            << "1399/05/07" << kGroupExitTitle + " 00412 13990507";
    // Only the "=" that joins key and value is removed; one inside the value stays.
    QTest::newRow("only the joining = goes") << "T"
                                             << "a"
                                             << "b=c"
                                             << "T a b=c";
    // Each run of characters a file name cannot hold becomes one blank: "c?*|d" gives "c d".
    QTest::newRow("letters a name cannot hold") << "T" << "a:b" << "c?*|d" << "T a b c d";
    // An empty title adds no leading blank, and blanks at the ends are trimmed.
    QTest::newRow("blanks trimmed") << QString() << "  k"
                                    << "v  "
                                    << "k v";
}

void tst_MessageBoard::saveProposesName()
{
    QFETCH(QString, title);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QString, proposed);

    m_board->StartRecording(true, title);
    m_board->PostThisMessage(key, value);
    // A second row whose value has slashes shows that only the first row feeds the name.
    m_board->PostThisMessage(QStringLiteral("9"), QStringLiteral("1400/01/01"));
    m_board->StopRecording();
    // Cancelling lets the save dialog open, record its proposed text and close without writing.
    Dialogs::queueCancel();
    m_board->dxButton2Click();

    QCOMPARE(Dialogs::shown().size(), 1);
    QCOMPARE(Dialogs::shown().first().kind, Dialogs::Kind::SaveFile);
    // The one box shown is the save dialog, and the proposed file name is its text.
    QCOMPARE(Dialogs::shown().first().text, proposed);
}

void tst_MessageBoard::saveWritesCodePageFileAndOpensIt()
{
    const QString value = kGroupExitTitle + u' ' + chars(80, 'x');
    m_board->StartRecording(true, kGroupExitTitle);
    m_board->PostThisMessage(QStringLiteral("1234"), value);
    m_board->PostThisMessage(QString(), QStringLiteral("1399/05/07"));
    m_board->StopRecording();

    // The chosen path gets ".Txt" appended even though it already ends in ".Txt", giving
    // "report.Txt.Txt".
    const QString expected = m_dir->filePath(QStringLiteral("report.Txt.Txt"));
    QFile old(expected);
    QVERIFY(old.open(QIODevice::WriteOnly));
    // The 4096 old bytes would remain after the new content if the file were patched instead of
    // replaced.
    old.write(QByteArray(4096, 'z')); // an existing file is replaced, not patched
    old.close();

    Dialogs::queueFile(m_dir->filePath(QStringLiteral("report.Txt")));
    QTest::mouseClick(save(), Qt::LeftButton);

    QByteArray bytes;
    // The title's words end the first row; the long run of x is the second.
    const QStringList lines{"1234=" + kGroupExitTitle + u' ', kMore + "=" + chars(70, 'x'), kMore + "=" + chars(10, 'x'),
                            QStringLiteral("=1399/05/07")};
    for (const QString& line : lines)
        bytes += textfile::encode(line) + "\r\n";
    QFile written(expected);
    QVERIFY(written.open(QIODevice::ReadOnly));
    QCOMPARE(written.readAll(), bytes);
    // The written file is opened once, and the board keeps its 4 rows after saving.
    QCOMPARE(platform::openedPaths(), QStringList{expected});
    QCOMPARE(m_board->lines().size(), 4);
    // The main window's status line is told where the file went.
    QCOMPARE(savedfiles::lastSaved(), expected);
}

void tst_MessageBoard::saveWithNoViewerSaysSo()
{
    m_board->StartRecording(true, kGroupExitTitle);
    m_board->PostThisMessage(QStringLiteral("1"), QStringLiteral("a"));
    m_board->StopRecording();
    const QString path = m_dir->filePath(QStringLiteral("report"));
    Dialogs::queueFile(path);
    // The old value is saved first so the variable can be put back right after the one click.
    const QByteArray dryRun = qgetenv("VETRILO_SHELL_DRY_RUN");
    qputenv("VETRILO_SHELL_DRY_RUN", "noviewer");
    m_board->dxButton2Click();
    qputenv("VETRILO_SHELL_DRY_RUN", dryRun);

    QVERIFY(QFile::exists(path + QStringLiteral(".Txt")));
    // The file is still written; only the last box changes, to the text savedfiles gives for a
    // missing viewer.
    QCOMPARE(Dialogs::shownTexts().last(), savedfiles::noViewerText(path + QStringLiteral(".Txt")));
}

void tst_MessageBoard::saveCancelledWritesNothing()
{
    m_board->StartRecording(true, kGroupExitTitle);
    m_board->PostThisMessage(QStringLiteral("1"), QStringLiteral("a"));
    m_board->StopRecording();
    Dialogs::queueCancel();
    m_board->dxButton2Click();

    // The cancel answer was used up, so the dialog did open and the board stopped before writing.
    QCOMPARE(Dialogs::pendingAnswers(), 0);
    QVERIFY(savedFiles().isEmpty());
    QVERIFY(platform::openedPaths().isEmpty());
}

void tst_MessageBoard::saveFailureReportsAndKeepsRows()
{
    m_board->StartRecording(true, kGroupExitTitle);
    m_board->PostThisMessage(QStringLiteral("1"), QStringLiteral("a"));
    m_board->StopRecording();
    // The folder does not exist, so writing the file fails.
    const QString path = m_dir->filePath(QStringLiteral("no such folder/report"));
    Dialogs::queueFile(path);
    m_board->dxButton2Click();

    QCOMPARE(Dialogs::shown().size(), 2);
    const Dialogs::Shown report = Dialogs::shown().last();
    QCOMPARE(report.kind, Dialogs::Kind::Error);
    // The error names the full path with ".Txt" in native separators.
    QVERIFY2(report.text.contains(QDir::toNativeSeparators(path + ".Txt")), qPrintable(report.text));
    // After the failure the rows are unchanged, the board stays up and nothing is opened.
    QCOMPARE(m_board->lines(), QStringList{"1=a"});
    QVERIFY(m_board->isVisible());
    QVERIFY(platform::openedPaths().isEmpty());
}

QTEST_MAIN(tst_MessageBoard)
#include "tst_messageboard.moc"
