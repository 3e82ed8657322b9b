#include "app/Program.h"
#include "services/AppControl.h"
#include "services/AppIdentity.h"
#include "ui/Dialogs.h"
#include "ui/KeyboardHandOver.h"

#include <QApplication>
#include <QFont>
#include <QTimer>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    appidentity::apply();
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
