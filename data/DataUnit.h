#pragma once

#include <QObject>
#include <QSqlDatabase>
#include <memory>

class Engine;
class Enrolments;
class QSqlQueryModel;
class QSqlTableModel;
class WorkListModel;

// The data module: the one connection to the farm database and the data sets every window
// shares. Created once by the program entry, after the services.
class TDm final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TDm)

public:
    static constexpr const char* kConnectionName = "OstreloPasturaCon";

    explicit TDm(QObject* parent = nullptr);
    ~TDm() override;

    static TDm* instance();

    // Connects, installs the tool on a first run, checks the tool's table and opens the data sets.
    // Failures are reported to the user and ask the program to end.
    void DataModuleCreate();
    bool isOpen() const { return m_open; }

    QSqlDatabase OstreloPasturaCon() const;
    Engine* engine() const { return m_engine.get(); }
    // The customer picked from the register; empty for a farm named in the settings file.
    QString customerName() const { return m_customer; }

    // The shared data sets.
    WorkListModel* TP_VWork() const { return m_vwork; } // the view P_vWork, the work list (read only)
    // The table P_Work: every change of an enrolment goes through it, keyed by ProID; the work
    // list is read anew after each change.
    Enrolments* TP_Work() const { return m_work; }
    QSqlTableModel* MP_ProtocolDesign() const { return m_design; } // the table P_ProtocolDesign
    QSqlQueryModel* QAskCh() const { return m_askCh; }     // the general-purpose query
    // Closes QAskCh, gives it a new text and opens it; false with the engine's text on failure.
    bool openQAskCh(const QString& sql, QString* error = nullptr);
    // Closes QAskCh: no rows, no columns; its text stays.
    void closeQAskCh();
    QString QAskChSql() const { return m_askChSql; }
    // The design-time text of QAskCh, its texts quoted for the engine.
    static QString defaultAskCh(const Engine& engine);

    // Sp1: recomputes the due dates and days in treatment with today's solar date.
    bool Sp1(const QString& today, QString* error = nullptr);
    // Re-reads the work list after a change of enrolments.
    void refreshWork();

private:
    bool openDataSets(QString* error);

    std::unique_ptr<Engine> m_engine;
    QString m_customer;
    WorkListModel* m_vwork = nullptr;
    Enrolments* m_work = nullptr;
    QSqlTableModel* m_design = nullptr;
    QSqlQueryModel* m_askCh = nullptr;
    QString m_askChSql;
    bool m_open = false;
};
