/*
 * A fixed-size button drawn by hand as a folder symbol, labelled, sized and laid out from
 * MainRecordingCard's constants so it lines up with the recording card; paintEvent draws only the
 * symbol and, when showsFocusRing allows, a focus ring.
 */
#include "ui/settings/FolderButtonWidget.h"

#include <QPainter>

#include "ui/settings/MainRecordingCard.h"
#include "ui/settings/SettingsMetrics.h"
#include "ui/style/KeyboardFocus.h"
#include "ui/style/SymbolIcons.h"
#include "ui/style/ThemeController.h"

namespace quellor {

FolderButtonWidget::FolderButtonWidget(ThemeController& themes, QWidget* parent)
    : QAbstractButton(parent), themes_(themes) {
    setObjectName(QStringLiteral("recordings-folder"));
    setAccessibleName(MainRecordingCard::kFolderLabel);
    setToolTip(MainRecordingCard::kFolderHelp);
    setFixedSize(int(SettingsMetrics::MainRecordingCard::kFolderButtonWidth),
                 int(SettingsMetrics::RecordingCard::kHeight));
}

void FolderButtonWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintSymbol(painter, MainRecordingCard::folderSymbolRect(size()), QStringLiteral("folder"),
                themes_.palette().textSecondary);
    // The ring covers the whole button with the card's corner radius, in the focus colour of the
    // current theme.
    if (showsFocusRing(*this))
        paintFocusRing(painter, rect(), SettingsMetrics::RecordingCard::kCornerRadius, focusRing(themes_.current()));
}

}  // namespace quellor
