#include "ui/SideBar.h"

#include <QFontMetrics>
#include <QKeySequence>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace {

// Captions use "\r" as their line break.
QString shownText(const QString& caption)
{
    QString text = caption;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    return text;
}

const char kCaptionProperty[] = "sideBarCaption";

// The caption broken at blanks into lines of at most width pixels (a longer word keeps its line).
QString wrapped(const QString& caption, const QFontMetrics& metrics, int width)
{
    QStringList lines;
    for (const QString& given : shownText(caption).split(u'\n')) {
        QString line;
        for (const QString& word : given.split(u' ')) {
            const QString longer = line.isEmpty() ? word : line + u' ' + word;
            if (!line.isEmpty() && metrics.horizontalAdvance(longer) > width) {
                lines.append(line);
                line = word;
            } else {
                line = longer;
            }
        }
        lines.append(line);
    }
    return lines.join(u'\n');
}

// The keys of the captioned items in the bar's order: Alt+1 to Alt+9, then Alt+0.
constexpr int kKeyedItems = 10;
// An item's padding left and right, as its style sheet sets it, and a little to spare.
constexpr int kItemPadding = 2 * 6 + 4;
QKeySequence itemKey(int ordinal)
{
    return QKeySequence(Qt::ALT | Qt::Key(Qt::Key_0 + (ordinal + 1) % kKeyedItems));
}

} // namespace

SideBar::SideBar(QWidget* parent) : QWidget(parent)
{
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(6, 6, 6, 6);
    m_layout->setSpacing(2);
    // Items are flat links on the panel's colour: no frame, underlined under the mouse.
    setStyleSheet(QStringLiteral(
        "QPushButton { border: none; background: transparent; padding: 4px 6px; color: #1c3f94; }"
        "QPushButton:hover { text-decoration: underline; }"
        "QPushButton:disabled { color: #9a9a9a; }"
        "QPushButton:focus { outline: none; text-decoration: underline; background: rgba(28, 63, 148, 40); }"));
}

int SideBar::addItem(const QString& caption, bool enabled)
{
    const int index = int(m_items.size());
    auto* item = new QPushButton(shownText(caption), this);
    item->setObjectName(QStringLiteral("Item%1").arg(index));
    item->setProperty(kCaptionProperty, caption);
    item->setFlat(true);
    item->setCursor(Qt::PointingHandCursor);
    // Tab reaches the items (a click leaves the focus where it was); Space acts on the one that
    // has it.
    item->setFocusPolicy(Qt::TabFocus);
    item->setEnabled(enabled);
    item->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(item, &QPushButton::clicked, this, [this, index] { emit itemClicked(index); });
    m_layout->addWidget(item);
    m_items.append(item);
    if (!caption.trimmed().isEmpty() && m_keyed < kKeyedItems) {
        // The key works wherever the focus is in the bar's window, as the click does.
        const QKeySequence key = itemKey(m_keyed++);
        auto* shortcut = new QShortcut(key, item);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, [this, index] { click(index); });
        // Written as on the key caps ("Alt+1"), not in the translated words of the modifier.
        item->setToolTip(key.toString(QKeySequence::PortableText));
    }
    return index;
}

int SideBar::count() const
{
    return int(m_items.size());
}

QString SideBar::caption(int index) const
{
    return index >= 0 && index < m_items.size() ? m_items.at(index)->property(kCaptionProperty).toString()
                                                : QString();
}

void SideBar::setCaption(int index, const QString& caption)
{
    if (index < 0 || index >= m_items.size())
        return;
    m_items.at(index)->setProperty(kCaptionProperty, caption);
    fit(m_items.at(index));
}

void SideBar::fit(QPushButton* item)
{
    // The bar's width less the item's padding and the bar's margins: a long caption (the count of
    // chosen cows in it) takes more lines instead of being cut at both ends.
    const QMargins margins = m_layout->contentsMargins();
    const int width = this->width() - margins.left() - margins.right() - kItemPadding;
    const QString caption = item->property(kCaptionProperty).toString();
    item->setText(width > 0 ? wrapped(caption, item->fontMetrics(), width) : shownText(caption));
}

void SideBar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    for (QPushButton* item : std::as_const(m_items))
        fit(item);
}

bool SideBar::isItemEnabled(int index) const
{
    return index >= 0 && index < m_items.size() && m_items.at(index)->isEnabled();
}

void SideBar::setItemEnabled(int index, bool enabled)
{
    if (index >= 0 && index < m_items.size())
        m_items.at(index)->setEnabled(enabled);
}

QWidget* SideBar::itemWidget(int index) const
{
    return index >= 0 && index < m_items.size() ? m_items.at(index) : nullptr;
}

void SideBar::click(int index)
{
    if (isItemEnabled(index))
        emit itemClicked(index);
}
