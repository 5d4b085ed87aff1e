/*
 * Builds the General page as one column of titled sections and wires each control either to a
 * GeneralSettingsActions callback or to UserDefaults. The strip buttons only write the count to
 * UserDefaults; the segments follow through the defaults' changed handler, which calls reload()
 * for the strip key alone. The launch-at-login handler calls the action and then reload(), so the
 * switch ends up showing what launchAtLoginEnabled() reports. reload() sets the switches with
 * their signals blocked, so reading state back never calls the setters again.
 */
#include "ui/settings/GeneralSettingsView.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "base/UserDefaults.h"
#include "ui/common/StoredStripCount.h"
#include "ui/settings/SegmentedControlWidget.h"
#include "ui/settings/SettingsMetrics.h"
#include "ui/settings/SettingsStyle.h"
#include "ui/settings/SwitchToggleWidget.h"
#include "ui/style/Fonts.h"
#include "ui/style/ThemeController.h"

namespace quellor {

namespace {

// A titled section: the title, then its controls, each at its own width on the leading edge.
QVBoxLayout* section(QVBoxLayout* column, ThemeController& themes, const QString& title, QWidget* parent) {
    auto* s = new QVBoxLayout;
    s->setSpacing(SettingsMetrics::Page::kItemSpacing);
    s->addWidget(makeSectionTitle(themes, title, parent));
    column->addLayout(s);
    return s;
}

// Left alignment keeps the widget at its own size hint instead of stretching it across the column.
void addLeading(QVBoxLayout* layout, QWidget* widget) { layout->addWidget(widget, 0, Qt::AlignLeft); }

}  // namespace

GeneralSettingsView::GeneralSettingsView(GeneralSettingsActions actions, UserDefaults& defaults,
                                         ThemeController& themes, QWidget* parent)
    : QWidget(parent), actions_(std::move(actions)), defaults_(defaults) {
    setObjectName(QStringLiteral("settings-general"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(SettingsMetrics::Page::kGroupSpacing);
    // A pointer to a Palette member rather than a colour, handed to each makeNote below.
    const auto secondary = &Palette::textSecondary;

    auto* console = section(column, themes, QStringLiteral("Console"), this);
    auto* stripsRow = new QHBoxLayout;
    stripsRow->setSpacing(SettingsMetrics::GeneralPage::kStripsSpacing);
    stripsRow->addWidget(new QLabel(QStringLiteral("Strips"), this));
    auto* segments = new SegmentedControlWidget(themes, SegmentedControlWidget::Kind::Choice, this);
    segments->setAccessibleName(QStringLiteral("Strips"));
    segments->setMaximumWidth(SettingsMetrics::GeneralPage::kStripsMaxWidth);
    // The returned buttons are kept so that reload() can set which one shows checked from the
    // stored count.
    strips8_ = segments->addSegment(QStringLiteral("8"), QStringLiteral("settings-strips-8"));
    strips16_ = segments->addSegment(QStringLiteral("16"), QStringLiteral("settings-strips-16"));
    // A screen reader says what the bare number counts.
    strips8_->setAccessibleName(QStringLiteral("8 strips"));
    strips16_->setAccessibleName(QStringLiteral("16 strips"));
    stripsRow->addWidget(segments);
    stripsRow->addStretch(1);
    console->addLayout(stripsRow);
    console->addWidget(makeNote(themes,
                                QStringLiteral("8: one row of tall faders. 16: two rows of eight, half the height. "
                                               "Strips 9-16 are kept when you go back to 8."),
                                11, secondary, this));

    auto* startup = section(column, themes, QStringLiteral("Startup"), this);
    launchAtLogin_ = new SwitchToggleWidget(themes, QStringLiteral("Launch at login"), this);
    launchAtLogin_->setObjectName(QStringLiteral("settings-launch-at-login"));
    addLeading(startup, launchAtLogin_);

    auto* updates = section(column, themes, QStringLiteral("Updates"), this);
    // Created without a title; reload() fills it in through retitleUpdate().
    update_ = makeSettingsButton(QString(), "settings-update", this);
    addLeading(updates, update_);
    autoUpdate_ = new SwitchToggleWidget(themes, QStringLiteral("Update automatically"), this);
    autoUpdate_->setObjectName(QStringLiteral("settings-update-automatically"));
    addLeading(updates, autoUpdate_);

    auto* help = section(column, themes, QStringLiteral("Help"), this);
    auto* support = makeSettingsButton(QStringLiteral("Support…"), "settings-support", this);
    auto* copyDiagnostics = makeSettingsButton(QStringLiteral("Copy Diagnostics"), "settings-copy-diagnostics", this);
    addLeading(help, support);
    addLeading(help, copyDiagnostics);
    help->addWidget(makeNote(themes,
                             QStringLiteral("Versions and device info for a support message, in one paste. Nothing "
                                            "about which apps you run."),
                             11, secondary, this));

    auto* about = section(column, themes, QStringLiteral("About"), this);
    // The version text is set once here; reload() does not read it again.
    auto* version = new QLabel(QStringLiteral("Quellor ") + actions_.version, this);
    version->setObjectName(QStringLiteral("settings-version"));
    version->setFont(monoFont(12));
    about->addWidget(version);
    auto* aboutButton = makeSettingsButton(QStringLiteral("About Quellor"), "settings-about", this);
    auto* terms = makeSettingsButton(QStringLiteral("Licence Agreement…"), "settings-terms", this);
    addLeading(about, aboutButton);
    addLeading(about, terms);

    column->addWidget(makeDivider(themes, this));
    auto* quit = makeSettingsButton(QStringLiteral("Quit Quellor"), "settings-quit", this);
    column->addWidget(quit, 0, Qt::AlignLeft);
    column->addStretch(1);

    // A click only writes the key; the segments change when the defaults report it, through the
    // handler below.
    connect(strips8_, &QPushButton::clicked, this, [this] { defaults_.setInteger(kConsoleStripsKey, 8); });
    connect(strips16_, &QPushButton::clicked, this, [this] { defaults_.setInteger(kConsoleStripsKey, 16); });
    connect(&defaults_, &UserDefaults::changed, this, [this](const QString& key) {
        // Other keys are ignored, so unrelated settings writes do not reread launch at login or
        // the update title.
        if (key == QLatin1String(kConsoleStripsKey)) reload();
    });
    connect(launchAtLogin_, &QCheckBox::toggled, this, [this](bool on) {
        actions_.setLaunchAtLogin(on);
        // This reload runs inside the toggled handler; its QSignalBlocker keeps setChecked there
        // from emitting toggled and calling setLaunchAtLogin a second time.
        reload();
    });
    connect(update_, &QPushButton::clicked, this, [this] { actions_.checkForUpdates(); });
    // No reload follows here, so this switch keeps the user's choice whatever the action does with
    // it.
    connect(autoUpdate_, &QCheckBox::toggled, this,
            [this](bool on) { actions_.setAutomaticallyDownloadsUpdates(on); });
    connect(support, &QPushButton::clicked, this, [this] { actions_.openSupportPage(); });
    connect(copyDiagnostics, &QPushButton::clicked, this, [this] { actions_.copyDiagnostics(); });
    connect(aboutButton, &QPushButton::clicked, this, [this] { actions_.showAbout(); });
    connect(terms, &QPushButton::clicked, this, [this] { actions_.openTermsPage(); });
    connect(quit, &QPushButton::clicked, this, [this] { actions_.quit(); });
    // Fills every control from the current state before the page is first shown.
    reload();
}

void GeneralSettingsView::reload() {
    // Only the two switches are blocked: setChecked on the strip buttons does not emit clicked, so
    // it cannot write the count back.
    const QSignalBlocker blockLogin(launchAtLogin_), blockAuto(autoUpdate_);
    launchAtLogin_->setChecked(actions_.launchAtLoginEnabled());
    autoUpdate_->setChecked(actions_.automaticallyDownloadsUpdates());
    retitleUpdate();
    // Any stored count other than 16 checks the 8 segment; for example 16 checks strips16_ and
    // unchecks strips8_, while 8 does the reverse.
    const bool sixteen = storedStripCount(defaults_) == 16;
    strips8_->setChecked(!sixteen);
    strips16_->setChecked(sixteen);
}

// Also reached from reload(), so every reload rereads the title.
void GeneralSettingsView::retitleUpdate() { update_->setText(actions_.updateTitle()); }

}  // namespace quellor
