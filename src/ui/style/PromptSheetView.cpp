#include "ui/style/PromptSheetView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/style/Fonts.h"
#include "ui/style/StyleMetrics.h"

namespace quellor {

PromptSheetView::PromptSheetView(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("prompt-sheet"));
    // A dialog of its parent's window: kept above it, modal to it, with a title and a close button
    // but nothing to minimise or maximise it by.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setWindowModality(Qt::WindowModal);
    using M = StyleMetrics::PromptSheet;
    setFixedWidth(M::kWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(M::kPadding, M::kPadding, M::kPadding, M::kPadding);
    column->setSpacing(M::kSpacing);
    title_ = new QLabel(this);
    title_->setObjectName(QStringLiteral("prompt-title"));
    title_->setTextFormat(Qt::PlainText);
    title_->setFont(monoFont(13, QFont::DemiBold));
    field_ = new QLineEdit(this);
    field_->setObjectName(QStringLiteral("prompt-field"));
    title_->setBuddy(field_);
    auto* buttons = new QHBoxLayout;
    cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    cancel_->setObjectName(QStringLiteral("prompt-cancel"));
    ok_ = new QPushButton(QStringLiteral("OK"), this);
    ok_->setObjectName(QStringLiteral("prompt-ok"));
    ok_->setDefault(true);
    cancel_->setAutoDefault(false);
    buttons->addStretch(1);
    buttons->addWidget(cancel_);
    buttons->addWidget(ok_);
    column->addWidget(title_);
    column->addWidget(field_);
    column->addLayout(buttons);
    // Escape is QDialog's reject(); Return in the field reaches the default button.
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(ok_, &QPushButton::clicked, this, &PromptSheetView::confirm);
}

void PromptSheetView::present(Request request) {
    title_->setText(request.title);
    field_->setPlaceholderText(request.placeholder);
    // A screen reader names the field by its label, the heading above it; the placeholder (what an
    // empty field stands for, "Automatic name") is no name but a word about it.
    field_->setAccessibleName(request.title);
    field_->setAccessibleDescription(request.placeholder);
    field_->setText(request.initial);
    onDone_ = std::move(request.onDone);
    setWindowTitle(request.title);
    // Fixed in both directions, so that no window manager offers to maximise it.
    setFixedHeight(sizeHint().height());
    open();
    field_->setFocus();
}

QString PromptSheetView::title() const { return title_->text(); }
QString PromptSheetView::text() const { return field_->text(); }

void PromptSheetView::confirm() {
    // The caller hears the text before the sheet closes; a second confirmation of the same
    // presentation calls nothing.
    auto done = std::move(onDone_);
    onDone_ = nullptr;
    if (done) done(field_->text());
    accept();
}

}  // namespace quellor
