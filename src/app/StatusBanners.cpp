/*
 * Keeps the sources column's two banners in step with the engine and the updater. The constructor
 * adds the permission banner and an empty slot widget to the column, wires the three change
 * signals to refresh(), and runs it once. Each refresh() shows the permission banner from the
 * engine's flag and rebuilds the update banner inside the slot.
 */
#include "app/StatusBanners.h"

#include <QVBoxLayout>

#include "app/PermissionBannerWidget.h"
#include "app/SourcesColumnWidget.h"
#include "app/UpdateBannerWidget.h"
#include "app/UpdateController.h"
#include "app/UpdateWording.h"
#include "engine/MixerEngine.h"

namespace quellor {

// The column is the QObject parent, so this object goes away with the column it decorates.
StatusBanners::StatusBanners(MixerEngine& engine, UpdateController& updater, ThemeController& themes,
                             SourcesColumnWidget& column)
    : QObject(&column),
      engine_(engine),
      updater_(updater),
      themes_(themes),
      column_(column),
      permission_(new PermissionBannerWidget(themes)),
      updateSlot_(new QWidget) {
    column_.addBanner(permission_);
    auto* slot = new QVBoxLayout(updateSlot_);
    slot->setContentsMargins(0, 0, 0, 0);
    column_.addBanner(updateSlot_);
    connect(&engine_, &MixerEngine::needsAudioCapturePermissionChanged, this, &StatusBanners::refresh);
    connect(&updater_, &UpdateController::availableVersionChanged, this, &StatusBanners::refresh);
    connect(&updater_, &UpdateController::stagedVersionChanged, this, &StatusBanners::refresh);
    refresh();
}

void StatusBanners::refresh() {
    permission_->setVisible(engine_.needsAudioCapturePermission());
    const std::optional<QString> version = updateBannerVersion(updater_.stagedVersion(), updater_.availableVersion());
    // The banner is rebuilt only when a version appears, disappears or changes. With the same
    // version the old banner stays, since it follows staged changes itself. For example, going
    // from "2.1" to none deletes it and hides the slot.
    if (!update_ || !version || update_->version() != *version) {
        delete update_;
        update_ = nullptr;
        if (version) {
            update_ = new UpdateBannerWidget(updater_, themes_, *version, updateSlot_);
            updateSlot_->layout()->addWidget(update_);
        }
    }
    updateSlot_->setVisible(update_ != nullptr);
}

}  // namespace quellor
