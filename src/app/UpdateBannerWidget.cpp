/*
 * Fills an inline banner for the version given at construction. refresh() takes the text and
 * button title from updateBannerWording and the tint from the theme's brand colour. The
 * constructor runs it once, and again on every staged-version or theme change.
 */
#include "app/UpdateBannerWidget.h"

#include "app/UpdateController.h"
#include "app/UpdateWording.h"
#include "ui/style/ThemeController.h"

namespace quellor {

UpdateBannerWidget::UpdateBannerWidget(UpdateController& updater, ThemeController& themes, QString version,
                                       QWidget* parent)
    : InlineBannerWidget(themes, QStringLiteral("arrow.down.circle.fill"), parent),
      updater_(updater),
      themes_(themes),
      version_(std::move(version)) {
    setObjectName(QStringLiteral("update-banner"));
    connect(&updater_, &UpdateController::stagedVersionChanged, this, &UpdateBannerWidget::refresh);
    connect(&themes_, &ThemeController::themeChanged, this, &UpdateBannerWidget::refresh);
    connect(this, &InlineBannerWidget::buttonClicked, this, [this] { updater_.checkForUpdates(); });
    refresh();
}

void UpdateBannerWidget::refresh() {
    // Only the presence of a staged version is passed, not its value, so a banner built for one
    // version keeps that version in its text even if another is staged.
    const UpdateBannerWording wording = updateBannerWording(version_, updater_.stagedVersion().has_value());
    setTitle(wording.text);
    setButtonTitle(wording.buttonTitle);
    setTint(themes_.palette().brand);
}

}  // namespace quellor
