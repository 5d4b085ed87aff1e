/*
 * Builds the latency page's widgets over its own AudioSettings and keeps them in step with it. The
 * user's picks in the menu and in the toggle go to the settings object. Its changed signal, the
 * constructor and each show call refresh, which rebuilds the menu and reads every value again. The
 * two controls' signals are blocked while refresh sets them, so refreshing never writes a setting
 * back.
 */
#include "ui/settings/AudioSettingsView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "ui/settings/SwitchToggleWidget.h"
#include "ui/settings/SettingsMetrics.h"
#include "ui/settings/SettingsStyle.h"
#include "ui/style/Fonts.h"

namespace quellor {

AudioSettingsView::AudioSettingsView(MixerEngine& engine, UserDefaults& defaults, ThemeController& themes, QWidget* parent)
    : QWidget(parent), settings_(engine, defaults) {
    setObjectName(QStringLiteral("settings-audio"));
    // The window pads every page alike; the group's title is titled as every page's are.
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(SettingsMetrics::Page::kItemSpacing);
    column->addWidget(makeSectionTitle(themes, QStringLiteral("Latency"), this));

    auto* row = new QHBoxLayout;
    auto* label = new QLabel(QStringLiteral("Buffer size"), this);
    buffer_ = new QComboBox(this);
    buffer_->setObjectName(QStringLiteral("settings-buffer-size"));
    buffer_->setAccessibleName(QStringLiteral("Buffer size"));
    label->setBuddy(buffer_);
    latency_ = new QLabel(this);
    latency_->setObjectName(QStringLiteral("settings-latency"));
    latency_->setFont(monoFont(11));
    followThemeColor(latency_, themes, QPalette::WindowText, &Palette::textSecondary);
    row->addWidget(label);
    row->addWidget(buffer_);
    row->addStretch(1);
    row->addWidget(latency_);
    column->addLayout(row);
    // The note starts hidden; refresh shows it only when the hardware raises the stored size.
    bufferNote_ = makeNote(themes, QString(), 11, &Palette::textPrimary, this);
    bufferNote_->setObjectName(QStringLiteral("settings-buffer-note"));
    bufferNote_->hide();
    column->addWidget(bufferNote_);

    minLatency_ = new SwitchToggleWidget(themes, QStringLiteral("Minimum latency (experimental)"), this);
    minLatency_->setObjectName(QStringLiteral("settings-min-latency"));
    column->addWidget(minLatency_, 0, Qt::AlignLeft);
    column->addWidget(makeNote(
        themes,
        QStringLiteral("Smaller buffer = less latency, like a DAW. Too small will crackle, so bring it down by ear. The "
                       "figure is the output side (buffer + device); the tap adds a little on top. Minimum latency drops "
                       "the tap's drift compensation — lower latency when an app plays to the same device, but it can "
                       "glitch if that app runs on a different clock."),
        11, &Palette::textSecondary, this));
    column->addStretch(1);

    // `activated` comes from the user's pick only: filling the menu stores nothing.
    connect(buffer_, &QComboBox::activated, this, [this](int index) {
        // The choices are read again instead of taken from the item's data. Both come from the
        // stored size, so index i names the frames the menu shows at i. The range check drops an
        // index of -1.
        const auto items = settings_.choices();
        if (index >= 0 && index < int(items.size())) settings_.pickBufferFrames(items[std::size_t(index)].frames);
    });
    // setMinLatency ignores a value already stored and any change where the mode is not offered.
    connect(minLatency_, &QCheckBox::toggled, this, [this](bool on) { settings_.setMinLatency(on); });
    connect(&settings_, &AudioSettings::changed, this, &AudioSettingsView::refresh);
    // The first fill, before the page has been shown.
    refresh();
}

void AudioSettingsView::showEvent(QShowEvent* event) {
    // Refreshed before the base handler runs, so the latency readout is current when the page
    // appears.
    refresh();
    QWidget::showEvent(event);
}

void AudioSettingsView::refresh() {
    {
        // The blockers end with this block, before the labels are set, which raise no setting.
        const QSignalBlocker blockBuffer(buffer_), blockToggle(minLatency_);
        // Cleared and refilled on each refresh because the extra item for an unlisted stored size
        // comes and goes. For example, a stored 2048 adds an eighth item.
        buffer_->clear();
        for (const BufferChoice& choice : settings_.choices()) buffer_->addItem(choice.label, QVariant(choice.frames));
        // selectedIndex searches the same list just added, so the chosen row matches the stored
        // size.
        buffer_->setCurrentIndex(settings_.selectedIndex());
        minLatency_->setChecked(settings_.minLatency());
        // Hidden where the hardware has no drift compensation to drop.
        minLatency_->setVisible(settings_.offersMinLatency());
    }
    const auto text = settings_.latencyText();
    latency_->setText(text.value_or(QString()));
    // The readout is hidden when there is no default output device, because latencyText then gives
    // none.
    latency_->setVisible(text.has_value());
    const auto note = settings_.bufferNote();
    bufferNote_->setText(note.value_or(QString()));
    // The note is shown only while the taps use a size other than the stored one.
    bufferNote_->setVisible(note.has_value());
}

}  // namespace quellor
