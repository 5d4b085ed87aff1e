/*
 * Lays out the devices page as widgets. The constructor builds every block once, and rebuild()
 * then recomputes a DevicesPage model and only shows, hides or refills those blocks. Signals from
 * the engine, its monitors, the Bluetooth monitor and the theme reach rebuild() through a
 * ViewRefresh; setSide() and setSourcesContent() call it directly. Drags from the output list
 * reach the bus cards and the sources page through the DeviceListDrag::Owner callbacks and the
 * shared DropZoneBoard. Bluetooth rows are kept by device id across rebuilds, and the update
 * banner is remade only when its version changes.
 */
#include "ui/panels/DevicesPageView.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "audio/AudioDeviceMonitor.h"
#include "audio/AudioProcessMonitor.h"
#include "audio/BluetoothAudioMonitor.h"
#include "engine/MixerEngine.h"
#include "ui/common/KeyedChildren.h"
#include "ui/common/ViewRefresh.h"
#include "ui/panels/ActiveOutputsSectionWidget.h"
#include "ui/panels/BluetoothRowWidget.h"
#include "ui/panels/DeviceListWidget.h"
#include "ui/panels/DeviceSymbols.h"
#include "ui/panels/DropZoneBoard.h"
#include "ui/panels/HairDividerWidget.h"
#include "ui/panels/InputStripWidget.h"
#include "ui/panels/MixerSourcesPageView.h"
#include "ui/panels/PanelMetrics.h"
#include "ui/panels/PanelParts.h"
#include "ui/panels/SideSwitchButtonWidget.h"
#include "ui/panels/SideSwitchWidget.h"
#include "ui/style/ThemeController.h"

namespace quellor {
namespace {

// Wraps `content` with the page's own margin on each side (the page itself reaches into it).
QWidget* inset(QWidget* content, QWidget* parent) {
    // `content` is laid out in the box, so to hide the block callers hide content->parentWidget().
    // rebuild() does this for the switch, the permission banner and the divider.
    auto* box = new QWidget(parent);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(PanelMetrics::Page::kListOutset, 0, PanelMetrics::Page::kListOutset, 0);
    layout->setSpacing(0);
    layout->addWidget(content);
    return box;
}

}  // namespace

DevicesPageView::DevicesPageView(Mode mode, MixerEngine& engine, MIDIMappingManager& mappings,
                                 ThemeController& themes, DevicesPageShell shell, QWidget* parent)
    : QWidget(parent),
      mode_(mode),
      engine_(engine),
      mappings_(mappings),
      themes_(themes),
      shell_(std::move(shell)),
      board_(new DropZoneBoard(this)),
      refresh_(new ViewRefresh([this] { rebuild(); }, this)) {
    setObjectName(QStringLiteral("devices-page"));
    column_ = new QVBoxLayout(this);
    // The settings window pads the page as it pads the others, and leaves the lists kListOutset of
    // that padding to reach into.
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(PanelMetrics::Page::kSpacing);

    // The switch reads side_ while it builds, so the button of the starting side is the checked
    // one.
    sideSwitch_ = makeSideSwitch();
    column_->addWidget(inset(sideSwitch_, this));

    // Output side: the cards, then the devices not in use.
    outputSide_ = new QWidget(this);
    auto* outputColumn = new QVBoxLayout(outputSide_);
    outputColumn->setContentsMargins(0, 0, 0, 0);
    outputColumn->setSpacing(PanelMetrics::Page::kSpacing);
    outputs_ = new ActiveOutputsSectionWidget(
        engine_, mappings_, themes_, board_,
        [](const AudioDevice& d, bool isInput, const std::optional<BluetoothAudioDevice>& b) {
            return deviceSymbolName(d, isInput, b);
        },
        outputSide_);
    outputColumn->addWidget(inset(outputs_, outputSide_));
    // The callbacks ask the board for zones at the time of the drag, so zones published after
    // construction are seen. Each hover target is stored and passed on, so the cards and the
    // sources page can mark it.
    DeviceListDrag::Owner owner;
    owner.busZones = [this] { return board_->busZones(); };
    owner.appZones = [this] { return board_->appZones(); };
    owner.onBusHover = [this](std::optional<OutputBus> bus) {
        busTarget_ = bus;
        outputs_->setBusTarget(bus);
    };
    owner.onBusAssign = [this](OutputBus bus, const AudioDevice& device) { assignToBus(bus, device); };
    owner.onRouteHover = [this](std::optional<QString> bundleID) {
        routeTarget_ = bundleID;
        // sourcesPage_ is null in the devices mode and once other sources content replaces it;
        // then the route target is stored but passed to no page.
        if (sourcesPage_) sourcesPage_->setRouteTarget(std::move(bundleID));
    };
    owner.onRoute = [this](const QString& bundleID, const AudioDevice& device) {
        routeDeviceToApp(engine_, bundleID, device);
    };
    // The owner moves into the list, and its lambdas capture this view, which also parents the
    // list through outputSide_.
    outputList_ = new DeviceListWidget(engine_, engine_.deviceMonitor(), themes_, std::move(owner), outputSide_);
    outputColumn->addWidget(outputList_);
    column_->addWidget(outputSide_);

    // Input side: the gain strip, then the input devices (no drops on buses from here).
    inputSide_ = new QWidget(this);
    auto* inputColumn = new QVBoxLayout(inputSide_);
    inputColumn->setContentsMargins(0, 0, 0, 0);
    inputColumn->setSpacing(PanelMetrics::Page::kSpacing);
    inputStrip_ = new InputStripWidget(engine_, mappings_, themes_, inputSide_);
    inputColumn->addWidget(inset(inputStrip_, inputSide_));
    // An empty Owner: no zones and no drag callbacks reach the input list.
    inputList_ = new DeviceListWidget(engine_, engine_.inputDeviceMonitor(), themes_, {}, inputSide_);
    inputColumn->addWidget(inputList_);
    column_->addWidget(inputSide_);

    // Paired Bluetooth devices that are not connected as outputs.
    bluetoothSection_ = new QWidget(this);
    bluetoothSection_->setObjectName(QStringLiteral("bluetooth-section"));
    bluetoothRows_ = new QVBoxLayout(bluetoothSection_);
    bluetoothRows_->setContentsMargins(0, 0, 0, 0);
    bluetoothRows_->setSpacing(PanelMetrics::Page::kBluetoothSpacing);
    // The heading is the first item of bluetoothRows_, and rebuildBluetooth inserts rows from
    // index 1 so it stays on top.
    auto* heading = panelLabel(QStringLiteral("bluetooth-heading"), 10, QFont::DemiBold, bluetoothSection_);
    heading->setText(DevicesPage::kBluetoothHeading);
    heading->setContentsMargins(PanelMetrics::Page::kHeadingInset, 0, PanelMetrics::Page::kHeadingInset, 0);
    bluetoothRows_->addWidget(heading);
    column_->addWidget(bluetoothSection_);

    // Without a permissionBanner factory the page has no banner, and rebuild() skips it.
    if (shell_.permissionBanner) {
        permissionBanner_ = shell_.permissionBanner(this);
        column_->addWidget(inset(permissionBanner_, this));
    }
    // The divider marks the update banner's place: rebuildUpdateBanner inserts the banner right
    // after the divider's box.
    updateDivider_ = new HairDividerWidget(themes_, this);
    updateDivider_->setObjectName(QStringLiteral("update-divider"));
    column_->addWidget(inset(updateDivider_, this));
    // The stretch keeps the blocks at the top when the page is taller than they are.
    column_->addStretch(1);

    // Each of these signals asks the ViewRefresh for a rebuild().
    refresh_->watch(&engine_, &MixerEngine::isStartedChanged)
        .watch(&engine_, &MixerEngine::volumesChanged)
        .watch(&engine_, &MixerEngine::needsAudioCapturePermissionChanged)
        .watch(&engine_.deviceMonitor(), &AudioDeviceMonitor::devicesChanged)
        .watch(&engine_.deviceMonitor(), &AudioDeviceMonitor::defaultDeviceIDChanged)
        .watch(&engine_.inputDeviceMonitor(), &AudioDeviceMonitor::devicesChanged)
        .watch(&engine_.processMonitor(), &AudioProcessMonitor::appsChanged)
        .watch(&engine_.bluetooth(), &BluetoothAudioMonitor::pairedChanged)
        .watch(&themes_, &ThemeController::themeChanged);
    // The sources mode lists the applications in place of the switch, the sides and the Bluetooth
    // section; its rows publish their zones on this view's board.
    if (mode_ == Mode::Sources) {
        // It is built without a parent; setSourcesContent parents it to this view.
        sourcesPage_ = new MixerSourcesPageView(engine_, mappings_, themes_, board_);
        // setSourcesContent already runs rebuild(); the call below runs it again.
        setSourcesContent(sourcesPage_);
    }
    rebuild();
}

QWidget* DevicesPageView::makeSideSwitch() {
    auto* box = new SideSwitchWidget(themes_, this);
    auto* row = new QHBoxLayout(box);
    using Switch = PanelMetrics::SideSwitch;
    row->setContentsMargins(Switch::kPadding, Switch::kPadding, Switch::kPadding, Switch::kPadding);
    row->setSpacing(Switch::kSpacing);
    // Each entry holds the object name, symbol, label and side; setSide finds its button again by
    // the object name.
    const struct {
        const char* name;
        const char* symbol;
        const char* help;
        AudioSide side;
    } sides[] = {{"side-output", "speaker.wave.2.fill", "Output", AudioSide::Output},
                 {"side-input", "mic.fill", "Microphone", AudioSide::Input}};
    for (const auto& s : sides) {
        // The side's word beside its symbol: the symbols alone said little.
        auto* button = new SideSwitchButtonWidget(themes_, QString::fromLatin1(s.symbol), QString::fromLatin1(s.help), box);
        button->setObjectName(QString::fromLatin1(s.name));
        button->setToolTip(QString::fromLatin1(s.help));
        button->setAccessibleName(QString::fromLatin1(s.help));
        button->setChecked(s.side == side_);
        // A click on the side already shown does nothing, because setSide returns at once.
        connect(button, &QAbstractButton::clicked, this, [this, side = s.side] { setSide(side); });
        row->addWidget(button, 1);
    }
    return box;
}

void DevicesPageView::setSide(AudioSide side) {
    if (side == side_) return;
    side_ = side;
    const QString name = side == AudioSide::Output ? QStringLiteral("side-output") : QStringLiteral("side-input");
    // The button is found by the name makeSideSwitch gave it. If none is found, only the check is
    // skipped and the rebuild still runs.
    if (auto* button = sideSwitch_->findChild<QAbstractButton*>(name)) button->setChecked(true);
    rebuild();
}

void DevicesPageView::setSourcesContent(QWidget* content) {
    // sourcesPage_ survives only when the new content is that same page. Any other content, or
    // null, clears it, so onRouteHover stops reaching the page the delete below removes.
    if (content != sourcesPage_) sourcesPage_ = nullptr;
    // Deleting a null pointer does nothing, so the first call needs no check.
    delete sourcesContent_;
    sourcesContent_ = content;
    if (content) {
        content->setParent(this);
        // In the sources mode the content stands where the switch, the sides and the Bluetooth
        // section stand in the devices mode: above the banners.
        column_->insertWidget(column_->indexOf(bluetoothSection_) + 1, content);
    }
    rebuild();
}

void DevicesPageView::assignToBus(OutputBus bus, const AudioDevice& device) {
    // Only MAIN takes a device: it becomes the system's default output. PHONES is a pair of that
    // same device and takes none.
    if (bus != OutputBus::Main) return;
    engine_.setDefaultOutput(device);
}

// Unlike setSide, this goes through the ViewRefresh rather than rebuilding at once.
void DevicesPageView::requestRebuild() { refresh_->request(); }

void DevicesPageView::rebuild() {
    // A missing shell callback counts as no version.
    const auto staged = shell_.stagedVersion ? shell_.stagedVersion() : std::nullopt;
    const auto available = shell_.availableVersion ? shell_.availableVersion() : std::nullopt;
    model_ = DevicesPage::of(engine_, side_, staged, available);
    const bool devices = mode_ == Mode::Devices;
    // In the sources mode the switch's inset box is hidden, not the switch itself.
    sideSwitch_->parentWidget()->setVisible(devices);
    outputSide_->setVisible(devices && side_ == AudioSide::Output);
    inputSide_->setVisible(devices && side_ == AudioSide::Input);
    outputList_->setExcludedUIDs(model_.inUseOutputUIDs);
    // The model's flags already need the engine started and the matching side, and the side's
    // container is hidden as well.
    outputList_->setVisible(model_.showsOutputList);
    inputList_->setVisible(model_.showsInputList);
    if (sourcesContent_) sourcesContent_->setVisible(!devices);
    // Rows are refilled even while the section is hidden, so they match the model when it shows
    // again.
    rebuildBluetooth();
    bluetoothSection_->setVisible(devices && !model_.bluetooth.empty());
    if (permissionBanner_) permissionBanner_->parentWidget()->setVisible(model_.showsPermissionBanner);
    rebuildUpdateBanner();
    // The heading's colour follows the palette; themeChanged is among the watched signals.
    if (auto* heading = bluetoothSection_->findChild<QLabel*>(QStringLiteral("bluetooth-heading")))
        setTextColor(*heading, themes_.palette().textMuted);
    update();
}

void DevicesPageView::rebuildBluetooth() {
    std::vector<QString> current, wanted;
    for (BluetoothRowWidget* r : bluetoothRowWidgets_) current.push_back(r->device().id);
    for (const BluetoothAudioDevice& device : model_.bluetooth) wanted.push_back(device.id);
    // As used here, kept[i] gives the old index of the row for wanted[i], if there is one, and
    // gone lists the old indexes whose id is no longer wanted.
    const KeyedChildrenPlan plan = planKeyedChildren(current, wanted);
    std::vector<BluetoothRowWidget*> rows;
    for (std::size_t i = 0; i < wanted.size(); ++i) {
        const BluetoothAudioDevice& device = model_.bluetooth[i];
        BluetoothRowWidget* row = nullptr;
        // Take current {A, B} and wanted {B, C}: B's row is reused and gets the fresh value, C
        // gets a new row, and A goes.
        if (plan.kept[i]) {
            row = bluetoothRowWidgets_[*plan.kept[i]];
            row->setDevice(device);
        } else {
            row = new BluetoothRowWidget(engine_, themes_, device, bluetoothSection_);
        }
        rows.push_back(row);
    }
    for (std::size_t i : plan.gone) {
        BluetoothRowWidget* gone = bluetoothRowWidgets_[i];
        bluetoothRows_->removeWidget(gone);
        // removeWidget only takes the row out of the layout. Hiding it clears it from the screen
        // now, since deleteLater waits for the event loop.
        gone->hide();
        gone->deleteLater();
    }
    // Listed in the paired order, under the heading.
    for (BluetoothRowWidget* row : rows) bluetoothRows_->removeWidget(row);
    // Every row, kept or new, was taken out above and goes back at index i+1, after the heading,
    // so the layout ends in the model's order.
    for (std::size_t i = 0; i < rows.size(); ++i) bluetoothRows_->insertWidget(int(i) + 1, rows[i]);
    bluetoothRowWidgets_ = std::move(rows);
}

void DevicesPageView::rebuildUpdateBanner() {
    // Same version, or no version on both sides: the banner stays as it is.
    if (model_.updateVersion != updateBannerVersion_) {
        delete updateBanner_;
        updateBanner_ = nullptr;
        updateBannerVersion_ = model_.updateVersion;
        if (updateBannerVersion_ && shell_.updateBanner) {
            // The factory gets no parent; inset() puts the banner in its box, and the box is
            // parented to this view.
            updateBanner_ = inset(shell_.updateBanner(*updateBannerVersion_, nullptr), this);
            column_->insertWidget(column_->indexOf(updateDivider_->parentWidget()) + 1, updateBanner_);
        }
    }
    // The divider shows only with a banner, and there is none when the shell has no updateBanner
    // factory, even with a version.
    updateDivider_->parentWidget()->setVisible(updateBanner_ != nullptr);
}

void DevicesPageView::showEvent(QShowEvent*) {
    // The paired list may have changed while nobody looked.
    if (refreshedBluetooth_) return;
    refreshedBluetooth_ = true;
    engine_.bluetooth().refresh();
}

}  // namespace quellor
