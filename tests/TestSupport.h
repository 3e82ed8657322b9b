#pragma once

#include <QString>
#include <QTemporaryDir>

// What every test shares: scripted boxes, no desktop viewer, a fresh trace folder.
namespace testsupport {

// Call from initTestCase(): boxes are answered from the queue, documents are only recorded.
void initGuiTest();

// Call from init()/cleanup(): forget answers, shown boxes, end requests and opened paths.
void resetSession();

// Closes modal widgets left over by a failed case and reports whether any was left.
bool closeLeftoverModals();

// While it lives, no file of the process may grow beyond the given size: a write past it fails
// with the system's "file too large" (the signal it would raise is ignored). Root is not stopped
// by a read-only folder; this and a folder in a file's place are the write failures tests use.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(qint64 bytes);
    ~FileSizeLimit();
    bool isSet() const { return m_set; }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    qint64 m_previous = -1;
    bool m_set = false;
};

} // namespace testsupport

#include <QApplication>
#include <QDialog>
#include <QList>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>

namespace testsupport {

// Runs a step on the next modal window of the given type as soon as it is showing (it is polled
// from the event loop that exec() runs), so that a test can drive our own dialogs for real.
template <class Dialog>
void onModal(std::function<void(Dialog*)> step, int attempts = 200)
{
    QTimer::singleShot(10, [step, attempts] {
        if (auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget())) {
            step(dialog);
            return;
        }
        if (attempts > 0)
            onModal<Dialog>(step, attempts - 1);
    });
}

// Steps for one of the program's dialogs, each run when the dialog next shows modally (from the
// event loop that its exec() runs), so that a loop that shows the dialog again and again is
// driven through its showings. A showing with no step left is cancelled and counted; a step
// that fails cancels its showing.
class DialogScript final : public QObject
{
public:
    explicit DialogScript(QDialog* dialog);
    ~DialogScript() override;

    void expect(const std::function<void()>& step) { m_steps.append(step); }
    int pending() const { return int(m_steps.size()); }
    int unexpected() const { return m_unexpected; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void drive();

    QPointer<QDialog> m_dialog;
    QList<std::function<void()>> m_steps;
    int m_shows = 0;
    int m_handled = 0;
    int m_unexpected = 0;
    QTimer m_timer;
};

} // namespace testsupport
