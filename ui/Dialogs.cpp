/*
 * Sends every box through one switch. Outside scripted mode, each box is recorded and the caller's
 * real box runs. In scripted mode, each box that needs an answer takes the next queued answer in
 * first-in, first-out order, and is recorded as answered or not by whether that answer fits. The
 * scripted flag, the echo flag, the answer queue and the list of shown boxes are file statics.
 * They last across all calls until they are cleared, so a test must queue its answers in the order
 * the boxes will come up.
 */
#include "ui/Dialogs.h"

#include "ui/BoxStack.h"
#include "ui/SaveDialog.h"

#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QQueue>
#include <cstdio>

namespace {
bool g_scripted = false;
bool g_echo = false;
QQueue<Dialogs::Shown>& shownList()
{
    static QQueue<Dialogs::Shown> list;
    return list;
}
struct Queued
{
    // One of TButton, TText, TCancel or TFile, which says which kind of box this answer fits.
    int type;
    int button;
    QString text;
};
QQueue<Queued>& queue()
{
    static QQueue<Queued> q;
    return q;
}
enum { TButton, TText, TCancel, TFile };

void record(Dialogs::Kind kind, const QString& caption, const QString& text, bool answered = true)
{
    // The box is recorded before it shows, so the list keeps the order in which boxes came up,
    // nested ones included.
    shownList().append({kind, caption, text, answered});
    if (g_echo) {
        // Message texts break their lines with a carriage return.
        QString line = QLatin1Char('[') + caption + QStringLiteral("] ") + text;
        line.replace(u'\r', u'\n');
        std::fprintf(stderr, "%s\n", line.toUtf8().constData());
        std::fflush(stderr);
    }
}

bool takeAnswer(int* type, int* button, QString* text)
{
    if (queue().isEmpty())
        return false;
    // The answer is taken off the queue even when the caller then rejects it, so every later box
    // takes the answer after it.
    const Queued q = queue().dequeue();
    *type = q.type;
    *button = q.button;
    *text = q.text;
    return true;
}
} // namespace

void Dialogs::setScripted(bool on) { g_scripted = on; }
bool Dialogs::scripted() { return g_scripted; }
void Dialogs::setEcho(bool on) { g_echo = on; }

void Dialogs::queueButton(int result) { queue().enqueue({TButton, result, {}}); }
void Dialogs::queueText(const QString& text) { queue().enqueue({TText, 0, text}); }
void Dialogs::queueCancel() { queue().enqueue({TCancel, 0, {}}); }
void Dialogs::queueFile(const QString& path) { queue().enqueue({TFile, 0, path}); }
void Dialogs::clearQueue() { queue().clear(); }
int Dialogs::pendingAnswers() { return int(queue().size()); }

QList<Dialogs::Shown> Dialogs::shown() { return shownList(); }

QStringList Dialogs::shownTexts()
{
    QStringList texts;
    for (const Shown& s : shownList())
        texts.append(s.text);
    return texts;
}

void Dialogs::clearShown() { shownList().clear(); }

void Dialogs::message(Kind kind, const QString& caption, const QString& text,
                      const std::function<void()>& showForReal)
{
    record(kind, caption, text);
    if (!g_scripted)
        showForReal();
}

int Dialogs::question(const QString& caption, const QString& text, const std::function<int()>& showForReal,
                      const QList<int>& answers)
{
    if (!g_scripted) {
        record(Kind::Question, caption, text);
        return showForReal();
    }
    int type = 0, button = 0;
    QString answer;
    // Closed is accepted even when the answers list does not contain it. A queued YesToAll for a
    // plain {Yes, No} question is consumed and recorded as unanswered, and the question returns No
    // (7).
    if (!takeAnswer(&type, &button, &answer) || type != TButton || (button != Closed && !answers.contains(button))) {
        record(Kind::Question, caption, text, false);
        return No;
    }
    record(Kind::Question, caption, text);
    return button;
}

bool Dialogs::input(const QString& caption, const QString& prompt, QString* value,
                    const std::function<bool(QString*)>& showForReal)
{
    if (!g_scripted) {
        record(Kind::Input, caption, prompt);
        return showForReal(value);
    }
    int type = 0, button = 0;
    QString answer;
    if (!takeAnswer(&type, &button, &answer) || (type != TText && type != TCancel)) {
        record(Kind::Input, caption, prompt, false);
        return false;
    }
    record(Kind::Input, caption, prompt);
    // A cancel counts as answered, but *value keeps what it held.
    if (type == TCancel)
        return false;
    *value = answer;
    return true;
}

QString Dialogs::saveFileName(QWidget* parent, const QString& caption, const QString& proposed,
                              const QString& filter)
{
    if (!g_scripted) {
        record(Kind::SaveFile, caption, proposed);
        // Created in the root folder: the proposed one is listed once the list reads names only.
        QFileDialog dialog(parent, caption, QDir::rootPath(), filter);
        savedialog::prepare(dialog, proposed);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        // A rejected dialog, or one that was accepted with nothing selected, gives the empty name
        // that callers read as a cancel.
        if (boxstack::exec(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return {};
        return dialog.selectedFiles().constFirst();
    }
    int type = 0, button = 0;
    QString answer;
    if (!takeAnswer(&type, &button, &answer) || (type != TFile && type != TCancel)) {
        record(Kind::SaveFile, caption, proposed, false);
        return {};
    }
    record(Kind::SaveFile, caption, proposed);
    // A TCancel answer gives an empty name, as a cancelled real dialog does.
    return type == TFile ? answer : QString();
}

void Dialogs::plain(const QString& text)
{
    // The capture by reference holds because message runs the lambda before it returns. The box
    // has no caption.
    message(Kind::Plain, QString(), text, [&] {
        QMessageBox box(QMessageBox::NoIcon, QString(), boxstack::shownText(text), QMessageBox::Ok);
        boxstack::exec(box);
    });
}
