#pragma once

#include "services/SqlWrite.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QString>

// A write transaction that rolls back unless committed. A commit the engine refuses is rolled
// back too, so the connection never stays inside a half-done transaction. It begins as
// sqlwrite::begin begins every write: on SQLite only while the file is in place, and holding the
// write lock from the start.
class Transaction
{
public:
    explicit Transaction(QSqlDatabase db)
        : m_db(std::move(db))
        , m_open(sqlwrite::begin(m_db, &m_error))
    {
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
    QString m_error; // before m_open, which the beginning fills it with
    bool m_open;
};
