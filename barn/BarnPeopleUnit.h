#pragma once

#include <QDialog>
#include <QSqlDatabase>

class BarnPeople;
class Engine;
class QLabel;
class QLineEdit;
class QListWidget;

// The desktop's window for the people who sign in to the barn's list on their phones: the
// names, and a name with a PIN (typed twice) to set a person up or give a new PIN; the chosen
// name is removed. What a change answers stands on the window's last line.
class TBarnPeopleForm final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TBarnPeopleForm)

public:
    TBarnPeopleForm(const QSqlDatabase& db, const Engine& engine, QWidget* parent = nullptr);
    ~TBarnPeopleForm() override;

    QListWidget* names() const { return m_names; }
    QLineEdit* nameEdit() const { return m_name; }
    QLineEdit* pinEdit() const { return m_pin; }
    QLineEdit* repeatEdit() const { return m_repeat; }
    QLabel* status() const { return m_status; }

    void addClick();
    void removeClick();

private:
    void fillNames();
    void say(const QString& text);

    std::unique_ptr<BarnPeople> m_people;
    QListWidget* m_names = nullptr;
    QLineEdit* m_name = nullptr;
    QLineEdit* m_pin = nullptr;
    QLineEdit* m_repeat = nullptr;
    QLabel* m_status = nullptr;
};
