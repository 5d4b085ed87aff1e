/*
 * Stacks the banner stack above the given content widget, with no margins or spacing between them.
 */
#include "app/SourcesColumnWidget.h"

#include <QVBoxLayout>

#include "app/BannerStackWidget.h"

namespace quellor {

SourcesColumnWidget::SourcesColumnWidget(QWidget* content, QWidget* parent)
    : QWidget(parent), stack_(new BannerStackWidget(this)), content_(content) {
    setObjectName(QStringLiteral("sources-column"));
    stack_->setObjectName(QStringLiteral("sources-banners"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(stack_);
    content_->setParent(this);
    // A stretch of 1 gives the content all the spare height, so the banner stack keeps only its
    // own size.
    layout->addWidget(content_, 1);
}

void SourcesColumnWidget::addBanner(QWidget* banner) { stack_->add(banner); }

}  // namespace quellor
