/*
 * Builds the companion and OSC settings page and keeps its widgets in step with a
 * CompanionSettings owned by the view. The constructor lays out five groups: status, pairing PIN,
 * OSC reception with its port, the control password with its requirement switch and warning, and
 * setup. It connects each control to one settings call, and secretRow and renewButton build the
 * two code rows. Every changed signal calls refresh, which reads all values again. The port
 * field's Return handler and focus-out filter decide when typed text is applied or dropped, and a
 * show that the window system did not cause masks both codes.
 */
#include "ui/settings/CompanionSettingsView.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

#include "ui/settings/SwitchToggleWidget.h"
#include "ui/settings/CompanionStatusDotWidget.h"
#include "ui/settings/SettingsMetrics.h"
#include "ui/settings/SettingsStyle.h"
#include "ui/style/Fonts.h"
#include "ui/style/StandardColors.h"
#include "ui/style/SymbolIcons.h"
#include "ui/style/ThemeController.h"

namespace quellor {

namespace {

// Each call appends a new vertical layout to the column in call order. Items inside a group are
// kItemSpacing apart, while the groups themselves are kGroupSpacing apart.
QVBoxLayout* group(QVBoxLayout* column) {
    auto* g = new QVBoxLayout;
    g->setSpacing(SettingsMetrics::Page::kItemSpacing);
    column->addLayout(g);
    return g;
}

}  // namespace

CompanionSettingsView::CompanionSettingsView(MixerEngine& engine, UserDefaults& defaults, ThemeController& themes,
                                             Platform platform, QWidget* parent)
    : QWidget(parent), themes_(themes), platform_(std::move(platform)),
      settings_(engine, defaults, platform_.copyText) {
    setObjectName(QStringLiteral("settings-companion"));
    // Without a given opener, URLs go to the desktop's default handler, so the download handler
    // can always call openURL.
    if (!platform_.openURL) platform_.openURL = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(SettingsMetrics::Page::kGroupSpacing);
    // A pointer to the palette member, so each note's colour follows the theme.
    const auto secondary = &Palette::textSecondary;

    // Status.
    auto* statusGroup = group(column);
    statusGroup->addWidget(makeSectionTitle(themes, CompanionSettings::kStatusTitle, this));
    auto* statusRow = new QHBoxLayout;
    statusRow->setSpacing(SettingsMetrics::CompanionPage::kStatusSpacing);
    dot_ = new CompanionStatusDotWidget(themes, this);
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("companion-status"));
    status_->setFont(systemFont(13));
    statusRow->addWidget(dot_, 0, Qt::AlignVCenter);
    statusRow->addWidget(status_, 1);
    statusGroup->addLayout(statusRow);

    // Pairing PIN.
    auto* pinGroup = group(column);
    pinGroup->addWidget(makeSectionTitle(themes, CompanionSettings::kPINTitle, this));
    // secretRow sets pin_ and revealPIN_ through its reference parameters, so they exist only
    // after this call returns. That is why the object name is set after it.
    pinGroup->addWidget(secretRow(
        pin_, QStringLiteral("pairing PIN"), "companion-copy-pin", "companion-reveal-pin",
        [this] { settings_.copyPIN(); }, [this] { settings_.toggleRevealed(); }, revealPIN_, [this] {
            // secretRow calls this only after making the Copy and Show buttons, so the renew
            // button comes after them in Tab order.
            return renewButton(CompanionSettings::kNewPINButton, CompanionSettings::kNewPINHelp, "companion-new-pin",
                               [this] { settings_.issueNewPIN(); });
        }));
    pin_->setObjectName(QStringLiteral("companion-pin"));
    pinGroup->addWidget(makeNote(
        themes, CompanionSettings::kPINNote,
        11, secondary, this));

    // OSC reception and its port.
    auto* oscGroup = group(column);
    oscGroup->addWidget(makeSectionTitle(themes, CompanionSettings::kOSCTitle, this));
    oscEnabled_ = new SwitchToggleWidget(themes, CompanionSettings::kOSCEnabledLabel, this);
    oscEnabled_->setObjectName(QStringLiteral("companion-osc-enabled"));
    oscGroup->addWidget(oscEnabled_, 0, Qt::AlignLeft);
    auto* portRow = new QHBoxLayout;
    auto* portLabel = new QLabel(CompanionSettings::kPortLabel, this);
    portLabel->setFont(systemFont(12));
    port_ = new QLineEdit(this);
    port_->setObjectName(QStringLiteral("companion-osc-port"));
    port_->setAccessibleName(CompanionSettings::kPortLabel);
    port_->setFixedWidth(SettingsMetrics::CompanionPage::kPortFieldWidth);
    // The view filters the field's events to catch focus-out, where typed but unapplied text is
    // dropped.
    port_->installEventFilter(this);
    portRow->addWidget(portLabel);
    portRow->addWidget(port_);
    portRow->addStretch(1);
    oscGroup->addLayout(portRow);
    oscGroup->addWidget(makeNote(
        themes,
        CompanionSettings::kPortNote,
        11, secondary, this));

    // Control password.
    auto* passwordGroup = group(column);
    passwordGroup->addWidget(makeSectionTitle(themes, CompanionSettings::kPasswordTitle, this));
    passwordGroup->addWidget(secretRow(
        password_, QStringLiteral("control password"), "companion-copy-password", "companion-reveal-password",
        [this] { settings_.copyPassword(); }, [this] { settings_.togglePasswordRevealed(); }, revealPassword_, [this] {
            return renewButton(CompanionSettings::kRegenerateButton, CompanionSettings::kRegenerateHelp,
                               "companion-regenerate-password", [this] { settings_.regeneratePassword(); });
        }));
    password_->setObjectName(QStringLiteral("companion-password"));
    passwordGroup->addWidget(makeNote(
        themes,
        CompanionSettings::kPasswordNote,
        11, secondary, this));
    pinRequired_ = new SwitchToggleWidget(themes, CompanionSettings::kRequirePasswordLabel, this);
    pinRequired_->setObjectName(QStringLiteral("companion-require-password"));
    passwordGroup->addWidget(pinRequired_, 0, Qt::AlignLeft);
    // The warning's colour follows the theme's red text. refresh shows it only while no password
    // is required.
    openWarning_ = new QLabel(CompanionSettings::kOpenWarning, this);
    openWarning_->setObjectName(QStringLiteral("companion-open-warning"));
    openWarning_->setWordWrap(true);
    openWarning_->setFont(systemFont(11, QFont::DemiBold));
    followThemeColor(openWarning_, themes, QPalette::WindowText, &redText);
    passwordGroup->addWidget(openWarning_);
    openNote_ = makeNote(
        themes, CompanionSettings::kOpenNote,
        11, secondary, this, "companion-open-note");
    passwordGroup->addWidget(openNote_);

    // Setting the companion up.
    auto* setUpGroup = group(column);
    setUpGroup->addWidget(makeSectionTitle(themes, CompanionSettings::kSetUpTitle, this));
    setUpGroup->addWidget(makeNote(themes,
                                   CompanionSettings::setUpSteps(),
                                   12, secondary, this));
    auto* download = makeSettingsButton(CompanionSettings::kDownloadButton, "companion-download", this);
    auto* downloadRow = new QHBoxLayout;
    downloadRow->addWidget(download);
    downloadRow->addStretch(1);
    setUpGroup->addLayout(downloadRow);
    setUpGroup->addWidget(makeNote(
        themes, CompanionSettings::kLocalNetworkNote, 11,
        &Palette::textMuted, this));
    column->addStretch(1);

    // refresh blocks these two signals while it sets the switches, so only a user's toggle reaches
    // the settings.
    connect(oscEnabled_, &QCheckBox::toggled, this, [this](bool on) { settings_.setOSCEnabled(on); });
    connect(pinRequired_, &QCheckBox::toggled, this, [this](bool on) { settings_.setPINRequired(on); });
    connect(port_, &QLineEdit::returnPressed, this, [this] {
        // The field is then set to the port the listener uses. The typed 1023 that validOSCPort
        // turns into 9000 shows as 9000.
        settings_.applyPort(port_->text());
        port_->setText(settings_.shownPort());
    });
    connect(download, &QPushButton::clicked, this, [this] {
        // Parsed strictly. Only a valid URL with a scheme is opened; otherwise the click does
        // nothing.
        const QUrl url(QString::fromLatin1(kDownloadPageAddress), QUrl::StrictMode);
        if (url.isValid() && !url.scheme().isEmpty()) platform_.openURL(url);
    });
    connect(&settings_, &CompanionSettings::changed, this, &CompanionSettingsView::refresh);
    // The first fill of every widget from the settings.
    refresh();
}

QPushButton* CompanionSettingsView::renewButton(const QString& title, const QString& help, const char* name,
                                                std::function<void()> action) {
    auto* button = makeSettingsButton(title, name, this);
    button->setToolTip(help);
    constexpr int iconSize = SettingsMetrics::CompanionPage::kRenewIconSize;
    button->setIconSize(QSize(iconSize, iconSize));
    // The icon is drawn again from the current palette on each theme change. Using the button as
    // the connection's context ends the connection when the button is destroyed.
    auto recolour = [this, button] {
        button->setIcon(symbolIcon(QStringLiteral("arrow.clockwise"), themes_.palette().textSecondary, iconSize));
    };
    recolour();
    connect(&themes_, &ThemeController::themeChanged, button, recolour);
    connect(button, &QPushButton::clicked, this, [action = std::move(action)] { action(); });
    return button;
}

QWidget* CompanionSettingsView::secretRow(QLabel*& value, const QString& what, const char* copyName,
                                          const char* revealName, std::function<void()> copy,
                                          std::function<void()> reveal, QPushButton*& revealButton,
                                          const std::function<QPushButton*()>& makeRenew) {
    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(SettingsMetrics::CompanionPage::kSecretSpacing);
    value = new QLabel(row);
    // Plain text, so the code or the mask is shown character for character and never read as
    // markup.
    value->setTextFormat(Qt::PlainText);
    value->setFont(monoFont(20, QFont::Medium));
    layout->addWidget(value, 0, Qt::AlignVCenter);
    layout->addStretch(1);
    auto* copyButton = makeSettingsButton(CompanionSettings::kCopyButton, copyName, row);
    // Two rows have a Copy and a Show: a screen reader says which secret each one is for.
    copyButton->setAccessibleName(CompanionSettings::kCopyButton + QLatin1Char(' ') + what);
    // The button starts as Show; refresh then sets its text and accessible name from the reveal
    // flag.
    revealButton = makeSettingsButton(CompanionSettings::kShowButton, revealName, row);
    connect(copyButton, &QPushButton::clicked, this, [copy = std::move(copy)] { copy(); });
    connect(revealButton, &QPushButton::clicked, this, [reveal = std::move(reveal)] { reveal(); });
    layout->addWidget(copyButton, 0, Qt::AlignVCenter);
    layout->addWidget(revealButton, 0, Qt::AlignVCenter);
    // Made after the other two, so that Tab goes along the row as the eye does.
    QPushButton* renew = makeRenew();
    // Moved under the row so that the row's layout places the renew button and the row owns it.
    renew->setParent(row);
    layout->addWidget(renew, 0, Qt::AlignVCenter);
    return row;
}

void CompanionSettingsView::refresh() {
    dot_->setConnected(settings_.isPhoneConnected());
    status_->setText(settings_.statusText());
    pin_->setText(settings_.pinText());
    revealPIN_->setText(settings_.revealPINText());
    // The accessible name reads, for example, "Hide pairing PIN" while the PIN is revealed.
    revealPIN_->setAccessibleName(settings_.revealPINText() + QStringLiteral(" pairing PIN"));
    password_->setText(settings_.passwordText());
    revealPassword_->setText(settings_.revealPasswordText());
    revealPassword_->setAccessibleName(settings_.revealPasswordText() + QStringLiteral(" control password"));
    {
        // Blocked so that showing the stored state does not call setOSCEnabled or setPINRequired.
        const QSignalBlocker a(oscEnabled_), b(pinRequired_);
        oscEnabled_->setChecked(settings_.oscEnabled());
        pinRequired_->setChecked(settings_.pinRequired());
    }
    // The port field is disabled while OSC reception is off.
    port_->setEnabled(settings_.oscEnabled());
    // A port being typed stays until Return or until the field is left.
    if (!port_->hasFocus()) port_->setText(settings_.shownPort());
    // The warning and its note are shown together, only while commands need no password.
    openWarning_->setVisible(!settings_.pinRequired());
    openNote_->setVisible(!settings_.pinRequired());
}

void CompanionSettingsView::showEvent(QShowEvent* event) {
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored. Only a show the application causes masks the codes again.
    if (!event->spontaneous()) settings_.maskSecrets();
    QWidget::showEvent(event);
}

bool CompanionSettingsView::eventFilter(QObject* watched, QEvent* event) {
    // Leaving the field without Return drops what was typed: the field shows the stored port.
    if (watched == port_ && event->type() == QEvent::FocusOut) port_->setText(settings_.shownPort());
    // The base result is returned, so the focus-out still reaches the field.
    return QWidget::eventFilter(watched, event);
}

}  // namespace quellor
