#pragma once

#include <QList>
#include <QString>
#include <functional>

class QDialog;
class QWidget;

// Every box the user answers goes through here. In scripted mode (tests) no window is shown:
// information boxes are recorded and return at once, and boxes that need an answer take the
// next queued one (an unanswered one is recorded and answered with Cancel/No).
class Dialogs final
{
public:
    enum class Kind { Information, Error, Question, Input, Plain, SaveFile, Modal };

    struct Shown
    {
        Kind kind;
        QString caption;
        QString text;
        bool answered = true;
    };

    // Result codes of the question boxes, as the callers compare them. A plain question offers
    // Yes and No (Closed when its window was closed); the question asked about each cow of a run
    // also offers the same answer for every later cow, and a stop.
    static constexpr int Yes = 6;
    static constexpr int No = 7;
    static constexpr int Closed = 2;
    static constexpr int YesToAll = 10;
    static constexpr int NoToAll = 9;
    static constexpr int Stop = 3;

    static void setScripted(bool on);
    static bool scripted();
    // Writes every box to the standard error stream as it comes, caption and text, in UTF-8
    // (unattended runs, where no one reads the screen).
    static void setEcho(bool on);

    static void queueButton(int result);           // question box: one of its answers
    static void queueText(const QString& text);    // input box accepted with this text
    static void queueCancel();                     // input box or file dialog cancelled
    static void queueFile(const QString& path);    // save dialog answered with this name
    static void clearQueue();
    static int pendingAnswers();

    static QList<Shown> shown();
    static QStringList shownTexts();
    static void clearShown();

    // Runs a message box that is built by the caller; in scripted mode it is recorded only.
    static void message(Kind kind, const QString& caption, const QString& text,
                        const std::function<void()>& showForReal);
    // A question whose box offers the given answers (Closed is always possible): returns one of
    // them. In scripted mode a queued answer the box does not offer is a script mistake: it is
    // recorded as unanswered and answered No.
    static int question(const QString& caption, const QString& text, const std::function<int()>& showForReal,
                        const QList<int>& answers = {Yes, No});
    // An input box: returns true and sets *value when accepted.
    static bool input(const QString& caption, const QString& prompt, QString* value,
                      const std::function<bool(QString*)>& showForReal);
    // The save dialog: the chosen name, or empty when cancelled.
    static QString saveFileName(QWidget* parent, const QString& caption, const QString& proposed,
                                const QString& filter);
    // The platform's plain message box.
    static void plain(const QString& text);
};
