#pragma once

#include <QObject>
#include <QThreadPool>

#include <functional>

// The PIN checks (Argon2id, a tenth of a second or more each) off the serving thread: a small
// fixed number of worker threads and a bounded queue. A check that finds the workers and the
// queue full is refused at once, so that a flood of sign-ins costs the signed-in phones nothing
// but the refusals. The result is handed back on the thread that owns this object.
class SignInWorkers final : public QObject
{
    Q_OBJECT

public:
    // One worker per core but one (the serving thread keeps a core), at most two; a queue of
    // four checks (well under a second of waiting).
    static int defaultWorkers();
    static constexpr int kQueue = 4;

    explicit SignInWorkers(int workers = defaultWorkers(), int queue = kQueue, QObject* parent = nullptr);
    ~SignInWorkers() override;

    // Runs the check on a worker and gives its result to done; false (and done is not called)
    // when the workers and the queue are full.
    bool submit(std::function<bool()> check, std::function<void(bool)> done);
    int inFlight() const { return m_inFlight; }

private:
    QThreadPool m_pool;
    int m_capacity;
    int m_inFlight = 0;
};
