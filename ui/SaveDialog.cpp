#include "ui/SaveDialog.h"

#include "calendar/SolarDate.h"

#include <QAbstractProxyModel>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QIdentityProxyModel>
#include <QLabel>
#include <QMimeDatabase>

namespace savedialog {

namespace {

// A file's icon and type from its name: Qt's default reads the first bytes of any file whose
// name does not tell its type (farm.db-wal), and closes that handle again.
class TypeByName final : public QFileIconProvider
{
public:
    QIcon icon(const QFileInfo& info) const override
    {
        if (info.isDir())
            return QFileIconProvider::icon(Folder);
        const QMimeType type = m_types.mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension);
        return QIcon::fromTheme(type.iconName(), QIcon::fromTheme(type.genericIconName(), QFileIconProvider::icon(File)));
    }
    QString type(const QFileInfo& info) const override
    {
        if (info.isDir())
            return QStringLiteral("پوشه"); // Qt's own word stays English even with its Persian translation
        if (!info.isFile())
            return QFileIconProvider::type(info); // a drive or a device: no file is read
        const QMimeType type = m_types.mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension);
        return type.comment().isEmpty() ? type.name() : type.comment();
    }

private:
    QMimeDatabase m_types;
};

// The list's column of the change time, in the solar calendar.
class SolarTimes final : public QIdentityProxyModel
{
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    static constexpr int kTimeColumn = 3; // QFileSystemModel's "Date Modified"

    QVariant data(const QModelIndex& index, int role) const override
    {
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (files && index.column() == kTimeColumn && role == Qt::DisplayRole) {
            const QDateTime changed = files->lastModified(mapToSource(index));
            if (changed.isValid())
                return solar::fromDate(changed.date()) + u' ' + changed.toString(QStringLiteral("HH:mm"));
        }
        return QIdentityProxyModel::data(index, role);
    }
};

TypeByName& typeByName()
{
    static TypeByName provider;
    return provider;
}

constexpr int kMinimumWidth = 760;
constexpr int kMinimumHeight = 440;

} // namespace

void prepare(QFileDialog& dialog, const QString& proposed)
{
    // The list is built while the dialog still stands in the root folder, where no farm lies;
    // the program folder is listed only once it reads names alone.
    dialog.setDirectory(QDir::rootPath());
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setIconProvider(&typeByName());
    dialog.setProxyModel(new SolarTimes(&dialog));
    const QFileInfo file(proposed);
    if (!proposed.isEmpty()) {
        dialog.setDirectory(file.absolutePath());
        dialog.selectFile(file.fileName());
    }
    // Each label as wide as its text (the translated ones are longer than the English).
    for (QLabel* label : dialog.findChildren<QLabel*>())
        label->setMinimumWidth(label->fontMetrics().horizontalAdvance(label->text()) + 4);
    dialog.resize(dialog.sizeHint().expandedTo(QSize(kMinimumWidth, kMinimumHeight)));
}

} // namespace savedialog
