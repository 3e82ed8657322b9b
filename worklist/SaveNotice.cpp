#include "worklist/SaveNotice.h"

#include "ui/SavedFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

SaveNotice::SaveNotice(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_label = new QLabel(this);
    m_label->setObjectName(QStringLiteral("SavedFile"));
    m_label->setTextFormat(Qt::PlainText);
    m_label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_open = new QPushButton(QStringLiteral("باز كردن پوشه"), this);
    m_open->setObjectName(QStringLiteral("OpenFolder"));
    m_open->setFlat(true);
    m_open->setCursor(Qt::PointingHandCursor);
    layout->addWidget(m_label);
    layout->addWidget(m_open);
    connect(m_open, &QPushButton::clicked, this, &SaveNotice::openFolder);
    hide();
}

void SaveNotice::tell(const QString& path)
{
    m_path = path;
    m_label->setText(text());
    show();
}

QString SaveNotice::text() const
{
    // The path is set apart from the right-to-left words, so that its separators stay in place.
    return QStringLiteral("فايل ذخيره شد: ") + QChar(0x2066) +
           QDir::toNativeSeparators(QFileInfo(m_path).absoluteFilePath()) + QChar(0x2069);
}

void SaveNotice::openFolder()
{
    if (!m_path.isEmpty())
        savedfiles::handOff(QFileInfo(m_path).absolutePath());
}
