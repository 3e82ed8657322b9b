#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

// The status-bar line that says where the last saved file went, with "باز كردن پوشه" to open
// its folder.
//
// Controls (objectName): SavedFile, OpenFolder.
class SaveNotice final : public QWidget
{
    Q_OBJECT

public:
    explicit SaveNotice(QWidget* parent = nullptr);

    void tell(const QString& path);
    QString path() const { return m_path; }
    QString text() const;
    // Opens the folder of the file, as the button does.
    void openFolder();

private:
    QString m_path;
    QLabel* m_label = nullptr;
    QPushButton* m_open = nullptr;
};
