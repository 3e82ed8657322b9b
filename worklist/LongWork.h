#pragma once

#include <QString>

#include <memory>

class QProgressDialog;
class QWidget;

// A progress box with a cancel button for work over many rows (printing, PDF, CSV): shown only
// beyond a few hundred rows, it keeps the window painted and answers whether to go on.
class LongWork final
{
public:
    // Fewer rows than this are done without a box.
    static constexpr int kFewRows = 300;

    LongWork(QWidget* parent, const QString& caption, int rows);
    ~LongWork();
    LongWork(const LongWork&) = delete;
    LongWork& operator=(const LongWork&) = delete;

    // Shows how far the work is; false once the user cancelled.
    bool step(int done, int total);
    bool cancelled() const { return m_cancelled; }

private:
    std::unique_ptr<QProgressDialog> m_box;
    bool m_cancelled = false;
};
