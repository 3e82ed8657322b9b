#pragma once

#include <QStringList>
#include <QWidget>

class QLabel;
class QToolButton;

// The line above the work list that says which filter is in force, in words joined by " ، "
// ("عقب افتاده", "پروتكل اوسينك", "مرحله 2", a saved filter's name), with a button that clears
// it. Hidden while the whole list shows.
//
// Controls (objectName): FilterLine, FilterWords, FilterClear.
class FilterLine final : public QWidget
{
    Q_OBJECT

public:
    explicit FilterLine(QWidget* parent = nullptr);

    void setWords(const QStringList& words);
    QStringList words() const { return m_words; }
    QString text() const;

signals:
    void clearClicked();

private:
    QStringList m_words;
    QLabel* m_label = nullptr;
    QToolButton* m_clear = nullptr;
};
