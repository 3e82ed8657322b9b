#include "barn/SignInWorkers.h"

#include <QPointer>
#include <QThread>

int SignInWorkers::defaultWorkers() { return qBound(1, QThread::idealThreadCount() - 1, 2); }

SignInWorkers::SignInWorkers(int workers, int queue, QObject* parent)
    : QObject(parent)
    , m_capacity(qMax(1, workers) + qMax(0, queue))
{
    m_pool.setMaxThreadCount(qMax(1, workers));
    m_pool.setExpiryTimeout(-1); // the workers stay: no thread is made per check
}

SignInWorkers::~SignInWorkers()
{
    m_pool.clear();
    m_pool.waitForDone();
}

bool SignInWorkers::submit(std::function<bool()> check, std::function<void(bool)> done)
{
    if (m_inFlight >= m_capacity)
        return false;
    ++m_inFlight;
    QPointer<SignInWorkers> self(this);
    m_pool.start([self, check = std::move(check), done = std::move(done)]() mutable {
        const bool result = check();
        // Back on the owner's thread; nothing is said when the owner has gone meanwhile.
        if (self)
            QMetaObject::invokeMethod(self, [self, result, done = std::move(done)] {
                if (!self)
                    return;
                --self->m_inFlight;
                done(result);
            }, Qt::QueuedConnection);
    });
    return true;
}
