#pragma once

#include <QLineEdit>
#include <QString>
#include <QtTest>

// Typing into the program's fields as a user does.
namespace testsupport {

// Types into a field key by key, over its selected text; the events carry the text, so Persian
// letters arrive too.
inline void type(QWidget* field, const QString& text)
{
    for (QChar c : text)
        QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// Selects the field's whole text and types over it.
inline void retype(QLineEdit* field, const QString& text)
{
    field->selectAll();
    type(field, text);
}

inline void pressEnter(QWidget* field) { QTest::keyClick(field, Qt::Key_Return); }

} // namespace testsupport
