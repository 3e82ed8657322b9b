/*
 * A tinted strip shows the words of the filter in force and passes the clear button's click on as
 * clearClicked.
 */
#include "worklist/FilterLine.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

namespace {
const QString kJoin = QStringLiteral(" ، ");
const QColor kBackground(255, 246, 200);
} // namespace

FilterLine::FilterLine(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FilterLine"));
    // autoFillBackground is needed for the palette's Window colour to paint behind the row.
    setAutoFillBackground(true);
    QPalette look = palette();
    look.setColor(QPalette::Window, kBackground);
    setPalette(look);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 1, 6, 1);
    auto* caption = new QLabel(QStringLiteral("فيلتر:"), this);
    QFont bold = caption->font();
    bold.setBold(true);
    caption->setFont(bold);
    m_label = new QLabel(this);
    m_label->setObjectName(QStringLiteral("FilterWords"));
    // Plain text, so a saved filter's name is never read as rich text.
    m_label->setTextFormat(Qt::PlainText);
    m_clear = new QToolButton(this);
    m_clear->setObjectName(QStringLiteral("FilterClear"));
    m_clear->setText(QStringLiteral("نمايش همه"));
    m_clear->setToolTip(QStringLiteral("برداشتن فيلتر و نمايش همه ليست"));
    m_clear->setAutoRaise(true);
    layout->addWidget(caption);
    layout->addWidget(m_label, 1);
    layout->addWidget(m_clear);
    connect(m_clear, &QToolButton::clicked, this, &FilterLine::clearClicked);
    // Starts hidden; setWords shows it once there are words.
    hide();
}

void FilterLine::setWords(const QStringList& words)
{
    m_words = words;
    m_label->setText(text());
    // An empty list hides the line again, as when the filter is cleared.
    setVisible(!words.isEmpty());
}

QString FilterLine::text() const
{
    return m_words.join(kJoin);
}
