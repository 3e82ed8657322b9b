#pragma once

#include "tests/EnrolmentFarm.h"

#include <QObject>
#include <QSqlDatabase>
#include <QTimer>
#include <QVariant>

#include <memory>

class Program;
class QProcess;
class TMessageBoardForm;

namespace testsupport {

class FarmFolder;

// The program started on a fresh enrolment farm (EnrolmentFarm), its main window shown, for the
// tests that drive its dialogs: start() in init(), stop() in cleanup(). A case that stalls in a
// modal loop is ended by a watchdog instead of hanging the run.
class EnrolmentProgram final : public QObject
{
public:
    EnrolmentProgram();
    ~EnrolmentProgram() override;

    bool start(QString* error);
    // Ends the program and removes the farm; false when the case had stalled.
    bool stop();

    Program* program() const { return m_program.get(); }
    const EnrolmentFarm& cows() const { return m_cows; }
    QString farmFile() const;
    QSqlDatabase db() const;

    // The first value of a query on the program's connection; null without a row.
    QVariant value(const QString& sql) const;
    // Columns of an enrolment, "name=value" joined by '|'; "<none>" without the enrolment.
    QString columns(qint64 proId, const QString& names) const;
    // Adds count open level-1 enrolments of "T" (the cows of keys 301 to 330 in turn), due
    // 1405/09/03, with the keys after every other; false with the engine's reason.
    bool addOpenEnrolments(int count, QString* error) const;

private:
    std::unique_ptr<FarmFolder> m_farm;
    EnrolmentFarm m_cows;
    std::unique_ptr<Program> m_program;
    QTimer m_watchdog;
    bool m_timedOut = false;
};

// The kill tests' children write a line on their standard output once the board logs its first
// row (a batch has been written).
void tellFirstBoardRow(TMessageBoardForm* board);
// Waits for that line, then for the farm's next write to begin, and kills the child; false with
// the reason when it did not get that far.
bool killWhileWriting(QProcess& child, const QString& farmFile, QString* why);

} // namespace testsupport
