/*
 * Shows one fixed update version in an inline banner. The constructor names it, sends
 * staged-version and theme changes to refresh(), routes the button to checkForUpdates(), and runs
 * refresh() once. refresh() sets the text, the button title and the brand tint from
 * updateBannerWording.
 */
#include "app/UpdateBanner.h"

#include "app/UpdateController.h"
#include "app/UpdateWording.h"
#include "ui/style/ThemeController.h"

namespace quellor {

UpdateBanner::UpdateBanner(UpdateController& updater, ThemeController& themes, QString version, QWidget* parent)
    : InlineBannerWidget(themes, QStringLiteral("arrow.down.circle.fill"), parent),
      updater_(updater),
      themes_(themes),
      version_(std::move(version)) {
    setObjectName(QStringLiteral("update-banner"));
    connect(&updater_, &UpdateController::stagedVersionChanged, this, &UpdateBanner::refresh);
    connect(&themes_, &ThemeController::themeChanged, this, &UpdateBanner::refresh);
    connect(this, &InlineBannerWidget::buttonClicked, this, [this] { updater_.checkForUpdates(); });
    refresh();
}

void UpdateBanner::refresh() {
    // Only whether some version is staged reaches the wording, not which one, so the text keeps
    // the version the banner was made with.
    const UpdateBannerWording wording = updateBannerWording(version_, updater_.stagedVersion().has_value());
    setTitle(wording.text);
    setButtonTitle(wording.buttonTitle);
    setTint(themes_.palette().brand);
}

}  // namespace quellor
