#include "app/NoticeBannersWidget.h"

#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>

#include "app/ShellMetrics.h"
#include "app/WarningYellow.h"
#include "ui/style/InlineBannerWidget.h"
#include "ui/style/ThemeController.h"

namespace quellor {

NoticeBannersWidget::NoticeBannersWidget(UserNotices& notices, ThemeController& themes, QWidget* parent)
    : QWidget(parent), notices_(notices), themes_(themes) {
    setObjectName(QStringLiteral("notice-banners"));
    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("notice-banners-scroll"));
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setWidgetResizable(true);
    // The window's own ground shows through, as it does around the banners.
    scroll_->viewport()->setAutoFillBackground(false);
    column_ = new QWidget;
    column_->setAutoFillBackground(false);
    columnLayout_ = new QVBoxLayout(column_);
    columnLayout_->setContentsMargins(0, 0, 0, 0);
    columnLayout_->setSpacing(ShellMetrics::NoticeBanners::kSpacing);
    scroll_->setWidget(column_);
    connect(&notices_, &UserNotices::changed, this, &NoticeBannersWidget::rebuild);
    rebuild();
}

QList<QWidget*> NoticeBannersWidget::banners() const {
    QList<QWidget*> shown;
    for (int i = 0; i < columnLayout_->count(); ++i)
        if (QWidget* w = columnLayout_->itemAt(i)->widget()) shown << w;
    return shown;
}

int NoticeBannersWidget::bannersHeight(int width) const {
    // Measured banner by banner, whether or not a banner has been shown yet: a layout leaves out the
    // height of a widget that was never shown, and the banners would be placed over each other.
    int height = 0;
    const QList<QWidget*> all = banners();
    for (QWidget* banner : all)
        height += banner->hasHeightForWidth() ? banner->heightForWidth(width) : banner->sizeHint().height();
    if (!all.isEmpty()) height += int(all.size() - 1) * columnLayout_->spacing();
    return height;
}

int NoticeBannersWidget::heightFor(int width) const {
    if (notices_.notices().empty()) return 0;
    return bannersHeight(width);
}

void NoticeBannersWidget::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    scroll_->setGeometry(rect());
}

void NoticeBannersWidget::rebuild() {
    // A banner may be the one whose button asked for this rebuild: it goes once that has returned.
    while (QLayoutItem* item = columnLayout_->takeAt(0)) {
        item->widget()->hide();
        item->widget()->deleteLater();
        delete item;
    }
    for (const UserNotices::Notice& notice : notices_.notices()) {
        auto* banner = new InlineBannerWidget(themes_, QStringLiteral("exclamationmark.triangle.fill"), column_);
        banner->setObjectName(QStringLiteral("notice-banner"));
        banner->setTitle(notice.title);
        banner->setDetail(notice.detail);
        banner->setButtonTitle(tr("OK"));
        banner->setTint(warningYellow(themes_.current()));
        connect(&themes_, &ThemeController::themeChanged, banner,
                [banner](ThemeMode mode) { banner->setTint(warningYellow(mode)); });
        connect(banner, &InlineBannerWidget::buttonClicked, this, [this, kind = notice.kind] { notices_.dismiss(kind); });
        columnLayout_->addWidget(banner);
        banner->show();
    }
    setVisible(!notices_.notices().empty());
    emit heightChanged();
}

}  // namespace quellor
