/*
 * Shows a modal progress box with a cancel button only for work over kFewRows rows; step maps
 * progress onto 0–1000, pumps events so the window repaints, and latches a cancel. Without a box,
 * step always answers go on.
 */
#include "worklist/LongWork.h"

#include <QCoreApplication>
#include <QProgressDialog>

LongWork::LongWork(QWidget* parent, const QString& caption, int rows)
{
    // Exactly 300 rows still runs without a box.
    if (rows <= kFewRows)
        return;
    m_box = std::make_unique<QProgressDialog>(caption, QStringLiteral("انصراف"), 0, 1000, parent);
    m_box->setObjectName(QStringLiteral("LongWork"));
    m_box->setWindowTitle(caption);
    m_box->setLayoutDirection(Qt::RightToLeft);
    m_box->setWindowModality(Qt::WindowModal);
    m_box->setMinimumDuration(0);
    m_box->setAutoClose(false);
    m_box->setAutoReset(false);
    m_box->setValue(0);
    // The answered question and the menu are gone from the window before the work starts.
    QCoreApplication::processEvents();
}

LongWork::~LongWork() = default;

bool LongWork::step(int done, int total)
{
    if (!m_box)
        return true;
    // The qint64 keeps done*1000 from overflowing int; for example, 150 of 600 gives 250.
    m_box->setValue(total > 0 ? int(qint64(done) * 1000 / total) : 0);
    QCoreApplication::processEvents();
    // Once cancelled, it stays cancelled.
    m_cancelled = m_cancelled || m_box->wasCanceled();
    return !m_cancelled;
}
