#pragma once

#include <QSqlDatabase>
#include <QString>

#include <memory>

class BarnPeople;
class Engine;
class Enrolments;

// The farm of a program folder as the barn program opens it, without windows: the connection
// settings file beside the program, the engine they name, the tool's objects checked, and the
// people's table made where it is missing.
class BarnFarm final
{
public:
    static constexpr const char* kConnectionName = "VetriloBarn";
    // How long one try of a write waits for another program's lock on an SQLite farm.
    static constexpr int kBusyWaitMs = 100;

    BarnFarm();
    ~BarnFarm();
    BarnFarm(const BarnFarm&) = delete;
    BarnFarm& operator=(const BarnFarm&) = delete;

    // Opens the farm of the folder (which becomes the program folder); false with why.
    bool open(const QString& folder, QString* error);

    QSqlDatabase db() const;
    Engine& engine() const { return *m_engine; }
    Enrolments& enrolments() const { return *m_enrolments; }
    BarnPeople& people() const { return *m_people; }

private:
    QString m_connection;
    std::unique_ptr<Engine> m_engine;
    std::unique_ptr<Enrolments> m_enrolments;
    std::unique_ptr<BarnPeople> m_people;
};
