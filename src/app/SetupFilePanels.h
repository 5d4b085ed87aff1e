#pragma once
// The file panels of the setup commands, shared by the main window and the startup screen. Both
// open where setups are kept: the folder of the setup file last opened or exported, while it is
// still there and the user may read it, else the documents folder (the home folder where there is
// none that can be read); the folder of a chosen file is stored for the next panel, this run and
// later ones. Where Qt draws the panel itself (no desktop file dialog), every column of its list
// shows whole: the name column takes what the size, type and date columns leave.
//
// Threads: main thread only (they run a modal panel).
#include <QString>
#include <memory>
#include <optional>

class QFileDialog;
class QWidget;

namespace quellor {

class UserDefaults;

// The user default that holds the folder of the setup file last opened or exported.
inline constexpr const char* kSetupFolderKey = "setupFolder";

// Picks one setup file to open; nothing when cancelled.
std::optional<QString> openSetupFilePanel(QWidget* parent, UserDefaults& defaults);
// Picks where to export a setup, suggesting "<name>.quellorsetup"; nothing when cancelled.
std::optional<QString> exportSetupFilePanel(QWidget* parent, UserDefaults& defaults, const QString& suggestedName);

// The folder a setup panel opens in.
QString setupPanelFolder(const UserDefaults& defaults);
// The panel as the functions above run it, not yet shown: to open a setup, or (with a suggested
// name) to export one.
std::unique_ptr<QFileDialog> makeSetupFilePanel(QWidget* parent, const UserDefaults& defaults,
                                                const std::optional<QString>& exportName = std::nullopt);

}  // namespace quellor
