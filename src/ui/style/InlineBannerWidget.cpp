/*
 * Lays the banner out as a row of a fixed-size empty symbol slot, a column of title and detail
 * that takes the spare width, and the button, and paints the tinted rounded ground and the symbol
 * itself. The slot is only a place in the layout: paintEvent draws the symbol into its geometry.
 * applyTheme recolours the two labels from the ThemeController on every theme change. The tint is
 * kept apart from that: it starts as the palette's brand colour at construction and changes only
 * through setTint.
 */
#include "ui/style/InlineBannerWidget.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/style/Fonts.h"
#include "ui/style/SymbolIcons.h"
#include "ui/style/ThemeController.h"

namespace quellor {

InlineBannerWidget::InlineBannerWidget(ThemeController& themes, QString symbol, QWidget* parent)
    : QWidget(parent), themes_(themes), symbol_(std::move(symbol)), tint_(themes.palette().brand) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    row->setSpacing(kSpacing);
    symbolSlot_ = new QWidget(this);
    symbolSlot_->setFixedSize(kSymbolSize, kSymbolSize);
    // Clicks on the symbol go through the slot to the banner beneath it.
    symbolSlot_->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(StyleMetrics::InlineBanner::kTextSpacing);
    texts->setContentsMargins(0, 0, 0, 0);
    title_ = new QLabel(this);
    title_->setObjectName(QStringLiteral("banner-title"));
    title_->setTextFormat(Qt::PlainText);
    title_->setFont(systemFont(11, QFont::DemiBold));
    detail_ = new QLabel(this);
    detail_->setObjectName(QStringLiteral("banner-detail"));
    detail_->setTextFormat(Qt::PlainText);
    detail_->setFont(systemFont(10));
    detail_->setWordWrap(true);
    detail_->hide();
    texts->addWidget(title_);
    texts->addWidget(detail_);
    button_ = new QPushButton(this);
    button_->setObjectName(QStringLiteral("banner-button"));
    // The small control size.
    button_->setFont(systemFont(11));
    button_->setFixedHeight(StyleMetrics::InlineBanner::kButtonHeight);
    row->addWidget(symbolSlot_, 0, Qt::AlignVCenter);
    // A stretch of 1 gives the text column all the spare width, which pushes the button to the
    // right edge.
    row->addLayout(texts, 1);
    row->addWidget(button_, 0, Qt::AlignVCenter);
    connect(button_, &QPushButton::clicked, this, &InlineBannerWidget::buttonClicked);
    connect(&themes_, &ThemeController::themeChanged, this, &InlineBannerWidget::applyTheme);
    // Run once here so that the labels have their colours before the first show; after that only
    // themeChanged runs it.
    applyTheme();
}

void InlineBannerWidget::applyTheme() {
    const Palette p = themes_.palette();
    QPalette titlePalette = title_->palette();
    titlePalette.setColor(QPalette::WindowText, p.textPrimary);
    title_->setPalette(titlePalette);
    QPalette detailPalette = detail_->palette();
    detailPalette.setColor(QPalette::WindowText, p.textSecondary);
    detail_->setPalette(detailPalette);
    update();
}

void InlineBannerWidget::setTint(const QColor& tint) {
    tint_ = tint;
    update();
}

void InlineBannerWidget::setTitle(const QString& title) { title_->setText(title); }

void InlineBannerWidget::setDetail(const QString& detail) {
    detail_->setText(detail);
    // A hidden label takes no room in the layout, so an empty detail shrinks the banner to its
    // title line.
    detail_->setVisible(!detail.isEmpty());
}

void InlineBannerWidget::setButtonTitle(const QString& title) {
    // For example, a title 60 px wide at the button's font comes out 60 plus twice kButtonPadding
    // wide.
    button_->setText(title);
    // A small control: as wide as its title, not the platform's minimum width of a push button.
    button_->setFixedWidth(QFontMetrics(button_->font()).horizontalAdvance(title) + 2 * StyleMetrics::InlineBanner::kButtonPadding);
}

QString InlineBannerWidget::title() const { return title_->text(); }
QString InlineBannerWidget::detail() const { return detail_->text(); }
QString InlineBannerWidget::buttonTitle() const { return button_->text(); }

void InlineBannerWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = tint_;
    // The ground's opacity is a tenth of the tint's own. An opaque tint gives 0.1, and a tint at
    // alpha 0.5 gives 0.05.
    fill.setAlphaF(0.1f * tint_.alphaF());
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), kCornerRadius, kCornerRadius);
    painter.fillPath(shape, fill);
    // The slot is a child of the banner, so its geometry is already in the banner's coordinates.
    paintSymbol(painter, QRectF(symbolSlot_->geometry()), symbol_, tint_);
}

}  // namespace quellor
