#include "app/SetupFilePanels.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QStandardPaths>
#include <QTreeView>
#include <fcntl.h>
#include <unistd.h>

#include "app/ShellMetrics.h"
#include "base/UserDefaults.h"

namespace quellor {

namespace {

// The list of Qt's own panel: the name column stretches over what the others leave, each of which
// is as wide as its heading and its entries. A desktop's panel has no such list.
void showColumnsWhole(QFileDialog& panel) {
    auto* list = panel.findChild<QTreeView*>(QStringLiteral("treeView"));
    if (!list) return;
    QHeaderView* header = list->header();
    header->setStretchLastSection(false);
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int column = 1; column < header->count(); ++column)
        header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    panel.resize(std::max(panel.width(), ShellMetrics::SetupFilePanel::kMinWidth), panel.height());
}

// Runs the panel; the chosen file, whose folder the next panel opens in.
std::optional<QString> run(QFileDialog& panel, UserDefaults& defaults) {
    if (panel.exec() != QDialog::Accepted || panel.selectedFiles().isEmpty()) return std::nullopt;
    const QString path = panel.selectedFiles().constFirst();
    if (path.isEmpty()) return std::nullopt;
    defaults.setString(QLatin1String(kSetupFolderKey), QFileInfo(path).absolutePath());
    return path;
}

// A folder the panel can show: one the user may list and enter (a folder made unreadable, or
// another user's, would open as an empty list).
bool canShow(const QString& folder) {
    return !folder.isEmpty() && QFileInfo(folder).isDir() &&
           ::faccessat(AT_FDCWD, QFile::encodeName(folder).constData(), R_OK | X_OK, AT_EACCESS) == 0;
}

}  // namespace

QString setupPanelFolder(const UserDefaults& defaults) {
    const QString last = defaults.stringOr(QLatin1String(kSetupFolderKey), QString());
    if (canShow(last)) return last;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (canShow(documents)) return documents;
    return QDir::homePath();
}

std::unique_ptr<QFileDialog> makeSetupFilePanel(QWidget* parent, const UserDefaults& defaults,
                                                const std::optional<QString>& exportName) {
    const QString folder = setupPanelFolder(defaults);
    std::unique_ptr<QFileDialog> panel;
    if (exportName) {
        panel = std::make_unique<QFileDialog>(parent, QStringLiteral("Export this setup"), folder);
        panel->setAcceptMode(QFileDialog::AcceptSave);
        panel->setFileMode(QFileDialog::AnyFile);
        panel->selectFile(*exportName + QStringLiteral(".quellorsetup"));
    } else {
        panel = std::make_unique<QFileDialog>(parent, QStringLiteral("Open a Quellor setup"), folder,
                                              QStringLiteral("Quellor setups (*.quellorsetup *.json)"));
        panel->setAcceptMode(QFileDialog::AcceptOpen);
        panel->setFileMode(QFileDialog::ExistingFile);
    }
    showColumnsWhole(*panel);
    return panel;
}

std::optional<QString> openSetupFilePanel(QWidget* parent, UserDefaults& defaults) {
    return run(*makeSetupFilePanel(parent, defaults), defaults);
}

std::optional<QString> exportSetupFilePanel(QWidget* parent, UserDefaults& defaults, const QString& suggestedName) {
    return run(*makeSetupFilePanel(parent, defaults, suggestedName), defaults);
}

}  // namespace quellor
