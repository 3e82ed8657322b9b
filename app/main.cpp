#include "app/FarmFolder.h"
#include "app/Program.h"
#include "data/ConnectDialog.h"
#include "services/AppControl.h"
#include "services/AppIdentity.h"
#include "services/Paths.h"
#include "ui/BoxStack.h"
#include "ui/Dialogs.h"
#include "ui/KeyboardHandOver.h"

#include <QApplication>
#include <QFont>
#include <QMessageBox>
#include <QTextStream>
#include <QTimer>

namespace {

// The installed program without a farm folder: the connection dialog, once; its values make the
// farm folder, which the user's settings then name. False when it was cancelled or failed.
bool askForFarm(const QString& folder, bool unattended)
{
    ConnectDialog dialog;
    dialog.setValues(ConnectionValues{});
    if (unattended) {
        QTextStream(stderr) << '[' << dialog.windowTitle() << "] no farm folder: start with --folder DIR" << Qt::endl;
        return false;
    }
    ConnectionValues values;
    do {
        if (boxstack::exec(dialog) != QDialog::Accepted)
            return false;
        values = dialog.values();
    } while (!values.isComplete());
    QString error;
    if (farmfolder::makeFarmFolder(folder, values, farmfolder::shareFolder(QCoreApplication::applicationDirPath()), &error) &&
        farmfolder::remember(folder, &error))
        return true;
    const QString text = QStringLiteral("پوشه تنظيمات ساخته نشد") + u'\n' + error;
    Dialogs::message(Dialogs::Kind::Error, appidentity::toolName(), text, [&] {
        QMessageBox box(QMessageBox::Critical, appidentity::toolName(), text, QMessageBox::Ok);
        boxstack::exec(box);
    });
    return false;
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    appidentity::apply();
    // The menu entry the installed program was started from, for the desktop's task bar.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.vetrilo.Vetrilo"));
    QApplication::setLayoutDirection(Qt::RightToLeft);
    QApplication::setFont(QFont(QStringLiteral("Tahoma"), 8));
    keyboard::followWindows();
    // An unattended run (the tests that start the program) shows no box: each is written to the
    // error stream and answered as a cancel; the program ends once its main window is up.
    const bool unattended = qEnvironmentVariableIsSet("VETRILO_UNATTENDED");
    if (unattended) {
        Dialogs::setScripted(true);
        Dialogs::setEcho(true);
    }
    const farmfolder::Decision farm = farmfolder::decide(QCoreApplication::arguments(), QCoreApplication::applicationDirPath());
    switch (farm.step) {
    case farmfolder::Step::Refuse:
        QTextStream(stderr) << "vetrilo: " << farm.why << Qt::endl;
        return 2;
    case farmfolder::Step::Ask:
        if (!askForFarm(farm.folder, unattended))
            return 1;
        [[fallthrough]];
    case farmfolder::Step::Use:
        paths::setProgramFolder(farm.folder);
        break;
    case farmfolder::Step::AsToday:
        break;
    }
    Program program;
    // After a start-up failure has asked for the end, the main window stays hidden and the loop
    // below returns at once.
    if (!appcontrol::endRequested()) {
        program.showMainWindow();
        if (unattended)
            QTimer::singleShot(0, &app, [] { appcontrol::requestEnd(); });
    }
    return appcontrol::exec();
}
