/*
 * Finds the farm database's connection values by one of two routes, chosen by whether
 * "Multiusers.Dat" exists: the scrambled "WTimes.DLL", or a register server whose login comes from
 * "MultiConnect.Dat" or from a dialog. On the register route the connection named kMulticonnection
 * is opened on the login's database and then reopened on "Masters". The customers' names are
 * listed for a chooser, and the chosen customer's row gives the farm server, database and
 * password. Each failure either reports itself or stays silent, asks for the program's end and
 * returns empty values.
 */
#include "data/ConnectionFinder.h"

#include "data/ConnectDialog.h"
#include "data/Engine.h"
#include "data/MultiUserUnit.h"
#include "platform/Platform.h"
#include "services/AppControl.h"
#include "ui/BoxStack.h"
#include "services/Paths.h"
#include "services/TextFile.h"
#include "ui/ToolsUnit.h"

#include <QFile>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

const QString kUsLayout = QStringLiteral("00000409");
const QString kPersianLayout = QStringLiteral("00000429");
const QString kRegisterFileUnreadable =
    QStringLiteral("فايل تنظيمات اتصال به بانك اصلي (MultiConnect.Dat) متن فارسي ويندوز (كد 1256) نيست و خوانده نشد . فايل را اصلاح يا حذف كنيد");

ConnectionValues fromSettingsFile()
{
    const QString file = paths::programFolder() + QStringLiteral("WTimes.DLL");
    if (!QFile::exists(file))
        appcontrol::haltNow();
    ConnectionValues values;
    QString error;
    // A file that cannot be read or holds fewer than four lines gives no values; the caller gets
    // every field empty.
    if (!connsettings::readScrambledFile(file, &values, &error)) {
        // Never connect with missing values: say why, and end.
        if (TTools* tools = TTools::instance())
            tools->ShowExceptMsg(QStringLiteral("خطا در اتصال به ديتابيس"), error);
        appcontrol::requestEnd();
        return {};
    }
    return values;
}

// Steps 6 to 9: connect to the register server, asking for the login when no settings exist.
std::unique_ptr<Engine> connectRegister(ConnectionValues* used)
{
    platform::activateKeyboardLayout(kUsLayout);
    const QString settingsFile = paths::programFolder() + QStringLiteral("MultiConnect.Dat");
    QStringList lines;
    // prompt stays true unless the file exists, reads as code page text and holds at least four
    // lines; a readable file with fewer lines falls back to the dialog rather than failing.
    bool prompt = true;
    if (QFile::exists(settingsFile)) {
        QString error;
        if (!connsettings::readRegisterFile(settingsFile, &lines, &error)) {
            // Another encoding would give another login, and the file would grow with it.
            if (TTools* tools = TTools::instance())
                tools->ShowExceptMsg(kRegisterFileUnreadable, error);
            return nullptr;
        }
        if (const auto login = connsettings::registerLogin(lines)) {
            *used = *login;
            prompt = false;
        }
    }
    if (prompt) {
        ConnectDialog dialog;
        ConnectionValues start;
        start.database = QStringLiteral("master");
        dialog.setValues(start);
        if (boxstack::exec(dialog) != QDialog::Accepted)
            return nullptr;
        *used = dialog.values();
    }
    // The engine is picked from the server name and opened under kMulticonnection, the name that
    // the later steps and TDm's destructor use to reach this connection.
    auto engine = Engine::forServer(used->server);
    QString error;
    if (!engine->open(QString::fromLatin1(kMulticonnection), *used, &error))
        return nullptr;
    // The settings file is written only after the login has opened, so a login typed in the dialog
    // that does not connect is never stored; a failed write ends this route too.
    lines << used->server << used->database << used->userName << used->password;
    if (!textfile::writeLines(settingsFile, lines, &error)) {
        if (TTools* tools = TTools::instance())
            tools->ShowWriteError(settingsFile, error);
        return nullptr;
    }
    platform::activateKeyboardLayout(kPersianLayout);
    return engine;
}

ConnectionValues fromRegister()
{
    // Every failure path asks for the end and returns values with no server and no database.
    const auto fail = [] {
        appcontrol::requestEnd();
        return ConnectionValues{};
    };
    ConnectionValues registerValues;
    auto engine = connectRegister(&registerValues);
    if (!engine)
        return fail();
    const QString name = QString::fromLatin1(kMulticonnection);
    if (!engine->hasDatabase(QSqlDatabase::database(name, false), QStringLiteral("Masters")))
        return fail();

    // The connection name is reused for "Masters", so the connection opened on the login's
    // database is closed and removed before it is opened again.
    QSqlDatabase::database(name, false).close();
    QSqlDatabase::removeDatabase(name);
    registerValues.database = QStringLiteral("Masters");
    QString error;
    if (!engine->open(name, registerValues, &error))
        return fail();
    QSqlDatabase db = QSqlDatabase::database(name, false);

    QStringList names;
    {
        QSqlQuery query(db);
        if (!query.exec(registerNamesStatement()))
            return fail();
        while (query.next())
            names.append(query.value(QStringLiteral("DName")).toString());
    }
    if (names.isEmpty())
        return fail();

    TMultiUserForm* chooser = TMultiUserForm::instance();
    chooser->setNames(names);
    if (boxstack::exec(*chooser) != QDialog::Accepted)
        return fail();

    QSqlQuery query(db);
    if (!query.exec(registerEntryStatement(*engine, chooser->selectedName())) || !query.next())
        return fail();
    ConnectionValues values;
    values.password = query.value(QStringLiteral("SPass")).toString();
    values.server = query.value(QStringLiteral("SName")).toString();
    values.database = query.value(QStringLiteral("EngDName")).toString();
    // The farm login is always sa with the register's password, and the display name chosen
    // becomes the customer.
    values.userName = QStringLiteral("sa");
    values.customer = chooser->selectedName();
    return values;
}

} // namespace

QString registerNamesStatement()
{
    return QStringLiteral("SELECT * FROM Masters Order By DName");
}

QString registerEntryStatement(const Engine& engine, const QString& customer)
{
    return QStringLiteral("SELECT * FROM Masters Where DName=") + engine.quoted(customer);
}

ConnectionValues FindConStr()
{
    if (QFile::exists(paths::programFolder() + QStringLiteral("Multiusers.Dat")))
        return fromRegister();
    return fromSettingsFile();
}
