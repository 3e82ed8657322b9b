#pragma once

#include <QSqlDatabase>
#include <QSqlError>
#include <QString>

// A transaction that rolls back unless committed. A commit the engine refuses is rolled back
// too, so the connection never stays inside a half-done transaction.
class Transaction
{
public:
    explicit Transaction(QSqlDatabase db)
        : m_db(std::move(db))
        , m_open(m_db.transaction())
    {
        if (!m_open)
            m_error = m_db.lastError().text();
    }
    ~Transaction()
    {
        if (m_open)
            m_db.rollback();
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    bool isOpen() const { return m_open; }
    // The engine's reason when the transaction could not begin or commit.
    QString error() const { return m_error; }
    bool commit()
    {
        if (!m_open)
            return false;
        m_open = false;
        if (m_db.commit())
            return true;
        m_error = m_db.lastError().text();
        m_db.rollback();
        return false;
    }

private:
    QSqlDatabase m_db;
    bool m_open;
    QString m_error;
};
