/*
 * Builds the login dialog for the register server: a right-to-left form of four left-to-right
 * fields, with the database preset to "master", whose connect and cancel buttons accept and reject
 * it. setValues fills the fields and values reads them back with the customer left empty, so a
 * caller presets the dialog, runs it, then reads the result.
 */
#include "data/ConnectDialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>

ConnectDialog::ConnectDialog(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("MSConnectDialog2"));
    setWindowTitle(QStringLiteral("اتصال به بانك اصلي"));
    setLayoutDirection(Qt::RightToLeft);
    auto* form = new QFormLayout(this);
    // Each field is created as the dialog's child and added as one labelled row; the lambda
    // returns it so the constructor can keep it and adjust it, as it does for the password's echo
    // mode and the database preset.
    auto field = [&](const char* name, const QString& label) {
        auto* edit = new QLineEdit(this);
        edit->setObjectName(QString::fromLatin1(name));
        edit->setLayoutDirection(Qt::LeftToRight);
        form->addRow(label, edit);
        return edit;
    };
    m_user = field("UserName", QStringLiteral("نام كاربر"));
    m_password = field("Password", QStringLiteral("رمز عبور"));
    m_password->setEchoMode(QLineEdit::Password);
    m_server = field("Server", QStringLiteral("سرور"));
    m_database = field("Database", QStringLiteral("Database"));
    m_database->setText(QStringLiteral("master"));
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* connectButton = buttons->addButton(QStringLiteral("اتصال"), QDialogButtonBox::AcceptRole);
    connectButton->setObjectName(QStringLiteral("ConnectButton"));
    connectButton->setDefault(true);
    buttons->addButton(QStringLiteral("انصراف"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("CancelButton"));
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

// Overwrites all four fields, so an empty database in v clears the "master" preset.
void ConnectDialog::setValues(const ConnectionValues& v)
{
    m_user->setText(v.userName);
    m_password->setText(v.password);
    m_server->setText(v.server);
    m_database->setText(v.database);
}

ConnectionValues ConnectDialog::values() const
{
    return {m_user->text(), m_password->text(), m_server->text(), m_database->text(), QString()};
}
