/*
 * Fills an inline banner with the permission texts and the warning tint, keeps the tint following
 * theme changes, and opens the privacy settings from its button.
 */
#include "app/PermissionBannerWidget.h"

#include "app/PermissionTexts.h"
#include "app/WarningYellow.h"
#include "platform/PrivacySettings.h"
#include "ui/style/ThemeController.h"

namespace quellor {

PermissionBannerWidget::PermissionBannerWidget(ThemeController& themes, QWidget* parent)
    : InlineBannerWidget(themes, QStringLiteral("exclamationmark.triangle.fill"), parent) {
    setObjectName(QStringLiteral("permission-banner"));
    setTitle(permission::kBannerTitle);
    setDetail(permission::kBannerDetail);
    setButtonTitle(permission::kBannerButton);
    setTint(warningYellow(themes.current()));
    // The connection is tied to this banner, so it ends when the banner is destroyed.
    connect(&themes, &ThemeController::themeChanged, this, [this](ThemeMode mode) { setTint(warningYellow(mode)); });
    connect(this, &InlineBannerWidget::buttonClicked, this, [] { openAudioCapturePrivacySettings(); });
}

}  // namespace quellor
