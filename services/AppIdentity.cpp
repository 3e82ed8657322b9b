/*
 * Names the application and installs the first Persian qtbase translation that loads, trying the
 * folder beside the program before Qt's own translations.
 */
#include "services/AppIdentity.h"

#include "services/Paths.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QTranslator>

namespace appidentity {

QString toolName() { return QStringLiteral("نرم افزاركنترل دام در پروتكل"); }

bool apply()
{
    QCoreApplication::setApplicationName(toolName());
    // Beside the program first (a deployed folder brings its own), then the Qt installation's.
    static QPointer<QTranslator> translator;
    // The static QPointer turns later calls into a plain true. If the translator is ever deleted,
    // the pointer clears and the next call loads again.
    if (translator)
        return true;
    // The application object owns the translator. A candidate that loads from neither folder is
    // deleted, and the call reports false.
    auto* candidate = new QTranslator(QCoreApplication::instance());
    const QLocale persian(QLocale::Persian, QLocale::Iran);
    for (const QString& folder : {paths::programFolder() + QStringLiteral("translations"),
                                  QLibraryInfo::path(QLibraryInfo::TranslationsPath)}) {
        if (candidate->load(persian, QStringLiteral("qtbase"), QStringLiteral("_"), folder)) {
            QCoreApplication::installTranslator(candidate);
            translator = candidate;
            return true;
        }
    }
    delete candidate;
    return false;
}

} // namespace appidentity
