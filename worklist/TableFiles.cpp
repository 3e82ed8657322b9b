#include "worklist/TableFiles.h"

#include "ui/Dialogs.h"
#include "ui/SavedFiles.h"
#include "ui/ToolsUnit.h"

#include <QDir>
#include <QHBoxLayout>
#include <QPushButton>
#include <QWidget>

#include <functional>

namespace tablefiles {

namespace {

bool save(QWidget* parent, TTools& tools, const QString& name, const QString& suffix, const QString& filter,
          const std::function<bool(const QString& path, QString* error)>& write)
{
    const QString proposed = QDir(QDir::currentPath()).filePath(name + suffix);
    QString path = Dialogs::saveFileName(parent, parent->windowTitle(), proposed, filter);
    if (path.isEmpty())
        return false;
    if (!path.endsWith(suffix, Qt::CaseInsensitive))
        path += suffix;
    QString error;
    if (write(path, &error)) {
        savedfiles::saved(path);
        return true;
    }
    tools.ShowWriteError(QDir::toNativeSeparators(path), error);
    return false;
}

} // namespace

bool savePdf(QWidget* parent, TTools& tools, const QString& name, const printsheet::Sheet& sheet)
{
    return save(parent, tools, name, QStringLiteral(".pdf"), QStringLiteral("PDF (*.pdf)"),
                [&](const QString& path, QString* error) {
                    printsheet::Printout printout(sheet);
                    return printsheet::writePdf(printout, path, {}, error);
                });
}

bool saveCsv(QWidget* parent, TTools& tools, const QString& name, const listexport::Table& table)
{
    return save(parent, tools, name, QStringLiteral(".csv"), QStringLiteral("CSV (*.csv)"),
                [&](const QString& path, QString* error) { return listexport::writeCsv(table, path, error); });
}

QHBoxLayout* buttonRow(QWidget* owner, const QList<Action>& actions)
{
    auto* row = new QHBoxLayout;
    for (const Action& action : actions) {
        auto* button = new QPushButton(action.caption, owner);
        button->setObjectName(action.name);
        button->setAutoDefault(false);
        QObject::connect(button, &QPushButton::clicked, owner, action.run);
        row->addWidget(button);
    }
    row->addStretch();
    return row;
}

} // namespace tablefiles
