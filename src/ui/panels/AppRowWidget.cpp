/*
 * Shows one application row: a header (draggable icon, name, MIDI badge, level text), then either
 * a level slider or a list of boxes, one per output device. setApp stores the application and
 * calls rebuild, which computes the AppRow model again and pushes it into the child widgets. A
 * ViewRefresh calls rebuild again on changes to volumes, devices, mappings, the learning target or
 * the theme. The output boxes are kept across rebuilds while the list of device UIDs stays the
 * same. The slider, the icon tap and the remove buttons call engine operations with whatever app_
 * holds when they fire.
 */
#include "ui/panels/AppRowWidget.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QToolButton>
#include <QVBoxLayout>

#include "audio/AudioDeviceMonitor.h"
#include "engine/MixerEngine.h"
#include "remote/MIDIMappingManager.h"
#include "ui/common/ViewRefresh.h"
#include "ui/style/StandardColors.h"
#include "ui/panels/ControlSliderWidget.h"
#include "ui/panels/DropZoneBoard.h"
#include "ui/panels/LevelRowWidget.h"
#include "ui/panels/PaintedView.h"
#include "ui/panels/PanelMIDIBadgeWidget.h"
#include "ui/panels/PanelMetrics.h"
#include "ui/panels/PanelParts.h"
#include "ui/panels/SymbolView.h"
#include "ui/style/Fonts.h"
#include "ui/style/SymbolIcons.h"
#include "ui/style/ThemeController.h"

namespace quellor {

// The application's icon, and the handle of its drag (previewed larger). Only the icon drags; the
// rest of the row does not.
class AppRowWidget::IconHandle : public QWidget {
public:
    // The row is both the parent and the source of the drag data. headerLayout's addWidget later
    // moves the icon into header_, but row_ still refers to the row.
    explicit IconHandle(AppRowWidget& row) : QWidget(&row), row_(row) {
        setObjectName(QStringLiteral("app-row-icon"));
        setFixedSize(PanelMetrics::AppRow::kIconSize, PanelMetrics::AppRow::kIconSize);
        setCursor(Qt::OpenHandCursor);
    }
    void setIconName(const QString& name) {
        // rebuild calls this on every refresh, so a name that has not changed does not repaint.
        if (name == name_) return;
        name_ = name;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        icon().paint(&painter, rect());
    }
    void mousePressEvent(QMouseEvent* event) override {
        // Only a left press records a start point. mouseMoveEvent also requires the left button to
        // be held.
        if (event->button() == Qt::LeftButton) pressAt_ = event->position().toPoint();
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        if (!(event->buttons() & Qt::LeftButton)) return;
        // Movement shorter than the platform's start-drag distance, measured as a Manhattan
        // length, starts no drag. For example, with a distance of 10, a move of 4 right and 5 down
        // (9) is ignored.
        if ((event->position().toPoint() - pressAt_).manhattanLength() < QApplication::startDragDistance()) return;
        auto* drag = new QDrag(this);
        // release hands ownership of the mime data to the QDrag.
        drag->setMimeData(row_.dragData().release());
        const int preview = PanelMetrics::AppRow::kDragPreviewSize;
        drag->setPixmap(icon().pixmap(preview, preview));
        // exec blocks until the drop ends. Copy is the action both offered and proposed by
        // default; Move is also offered.
        drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::CopyAction);
    }

private:
    // Falls back to a generic executable icon when the theme has no icon by that name.
    QIcon icon() const { return QIcon::fromTheme(name_, QIcon::fromTheme(QStringLiteral("application-x-executable"))); }

    AppRowWidget& row_;
    QString name_;
    QPoint pressAt_;
};

AppRowWidget::AppRowWidget(MixerEngine& engine, MIDIMappingManager& mappings, ThemeController& themes,
                           DropZoneBoard* board, QWidget* parent)
    : QWidget(parent), engine_(engine), mappings_(mappings), themes_(themes), board_(board) {
    setObjectName(QStringLiteral("app-row"));
    // A Maximum vertical policy keeps the row from growing taller than its hint.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    auto* layout = new QVBoxLayout(this);
    using Row = PanelMetrics::AppRow;
    layout->setContentsMargins(Row::kSideInset, 0, Row::kSideInset, 0);
    layout->setSpacing(Row::kSpacing);

    header_ = new QWidget(this);
    // The header and the slider each get their own opacity effect, so they can be dimmed
    // separately; the fade in setApp animates only the header.
    headerFade_ = new QGraphicsOpacityEffect(header_);
    header_->setGraphicsEffect(headerFade_);
    auto* headerLayout = new QHBoxLayout(header_);
    headerLayout->setContentsMargins(0, 0, 0, 0);
    headerLayout->setSpacing(Row::kHeaderSpacing);
    icon_ = new IconHandle(*this);
    name_ = panelLabel(QStringLiteral("app-row-name"), 12, QFont::Medium, header_);
    badge_ = new PanelMIDIBadgeWidget(header_);
    levelText_ = new QLabel(header_);
    levelText_->setObjectName(QStringLiteral("app-row-level"));
    levelText_->setFont(monoFont(11));
    headerLayout->addWidget(icon_);
    headerLayout->addWidget(name_);
    headerLayout->addWidget(badge_);
    headerLayout->addStretch(1);
    headerLayout->addWidget(levelText_);

    slider_ = new ControlSliderWidget(QStringLiteral("speaker.wave.3.fill"), PanelMetrics::LevelRow::kSliderHeight,
                                      this);
    slider_->setObjectName(QStringLiteral("app-row-slider"));
    sliderFade_ = new QGraphicsOpacityEffect(slider_);
    slider_->setGraphicsEffect(sliderFade_);
    // These lambdas read app_ when they fire, so they act on whatever application setApp set last.
    slider_->onLevel = [this](float level) { engine_.setVolume(level, app_); };
    slider_->onIconTap = [this] { engine_.toggleMute(app_); };

    // The devices the application plays to, on a faint accent fill.
    routes_ = new PaintedView(QStringLiteral("app-row-routes"), [this](QPainter& painter, const QRectF& rect) {
        fillRounded(painter, rect, Row::kRoutesRadius, withOpacity(themes_.palette().brand, 0.08));
    }, this);
    routesLayout_ = new QVBoxLayout(routes_);
    routesLayout_->setContentsMargins(Row::kRoutesPadding, Row::kRoutesPadding, Row::kRoutesPadding,
                                      Row::kRoutesPadding);
    routesLayout_->setSpacing(Row::kRoutesSpacing);

    layout->addWidget(header_);
    layout->addWidget(slider_);
    layout->addWidget(routes_);

    // rebuild is the single path by which every watched signal reaches the widgets.
    refresh_ = new ViewRefresh([this] { rebuild(); }, this);
    refresh_->watch(&engine_, &MixerEngine::volumesChanged)
        .watch(&engine_.deviceMonitor(), &AudioDeviceMonitor::devicesChanged)
        .watch(&mappings_, &MIDIMappingManager::mappingsChanged)
        .watch(&mappings_, &MIDIMappingManager::learningTargetChanged)
        .watch(&themes_, &ThemeController::themeChanged);
}

AppRowWidget::~AppRowWidget() = default;

void AppRowWidget::setApp(const AudioApp& app, bool isRouteTarget) {
    // This is computed before app_ is overwritten, because it compares the old and new playing
    // state. A hidden row does not animate.
    const bool playingChanged = app.isPlaying != app_.isPlaying && isVisible();
    app_ = app;
    isRouteTarget_ = isRouteTarget;
    // board_ may be null; when present, it learns which bundle this row now stands for.
    if (board_) board_->putApp(this, app_.bundleID);
    rebuild();
    // The dimming of an application that starts or stops playing fades in and out.
    if (playingChanged) {
        auto* fade = new QPropertyAnimation(headerFade_, "opacity", this);
        fade->setDuration(200);
        fade->setEasingCurve(QEasingCurve::OutCubic);
        // The start is the opposite of the end. Going to 1.0 starts from kIdleOpacity, and going
        // to 0.5 starts from 1.0. This overrides the opacity that rebuild just set.
        fade->setStartValue(model_.rowOpacity == 1.0 ? AppRow::kIdleOpacity : 1.0);
        fade->setEndValue(model_.rowOpacity);
        // The animation deletes itself when it finishes.
        fade->start(QAbstractAnimation::DeleteWhenStopped);
    }
}

void AppRowWidget::setRouteTarget(bool isRouteTarget) {
    if (isRouteTarget == isRouteTarget_) return;
    isRouteTarget_ = isRouteTarget;
    // Only the highlight drawn in paintEvent depends on this, so the model is patched in place and
    // repainted without a full rebuild.
    model_.isRouteTarget = isRouteTarget;
    update();
}

void AppRowWidget::rebuild() {
    // A default-constructed app means setApp has not run yet, so refresh signals that arrive
    // earlier change nothing.
    if (app_ == AudioApp{}) return;
    model_ = AppRow::of(engine_, mappings_, app_, isRouteTarget_);
    const Palette colors = themes_.palette();
    icon_->setIconName(model_.icon);
    name_->setText(model_.name);
    setTextColor(*name_, colors.textPrimary);
    // Colours and the badge are applied again on every rebuild, which is how a theme change
    // reaches the texts.
    badge_->setBadge(model_.badge, themes_.current());
    headerFade_->setOpacity(model_.rowOpacity);
    // The header's level text and slider are shown only without explicit outputs; the routes box
    // is shown only with them.
    const bool level = model_.showsLevel();
    levelText_->setVisible(level);
    levelText_->setText(model_.levelText());
    setTextColor(*levelText_, colors.textSecondary);
    slider_->setVisible(level);
    slider_->setAccessibleName(model_.name + QStringLiteral(" volume"));
    // The slider keeps its level, icon and name even while it is hidden.
    slider_->setLevel(model_.entry.volume);
    slider_->setIcon(model_.speakerSymbol());
    slider_->setIconDimmed(model_.entry.isMuted);
    sliderFade_->setOpacity(model_.sliderOpacity());
    routes_->setVisible(!level);
    rebuildOutputs();
    update();
}

void AppRowWidget::rebuildOutputs() {
    using Row = PanelMetrics::AppRow;
    // Compares UIDs in order. A change of name or level alone keeps the boxes, while an added,
    // removed or reordered device rebuilds them all.
    bool same = outputs_.size() == model_.outputs.size();
    for (std::size_t i = 0; same && i < outputs_.size(); ++i) same = outputs_[i].uid == model_.outputs[i].uid;
    if (!same) {
        // Deleting a box deletes its line, arrow, name, remove button and level row with it, which
        // is why outputs_ is cleared at once.
        for (OutputEntry& entry : outputs_) delete entry.box;
        outputs_.clear();
        for (const AppRow::Output& output : model_.outputs) {
            auto* box = new QWidget(routes_);
            box->setObjectName(QStringLiteral("app-row-output"));
            auto* boxLayout = new QVBoxLayout(box);
            boxLayout->setContentsMargins(0, 0, 0, 0);
            boxLayout->setSpacing(Row::kOutputSpacing);
            auto* line = new QWidget(box);
            auto* lineLayout = new QHBoxLayout(line);
            lineLayout->setContentsMargins(0, 0, 0, 0);
            lineLayout->setSpacing(Row::kOutputSpacing);
            auto* arrow =
                new SymbolView(QStringLiteral("arrow.turn.down.right"), Row::kArrowSize, Row::kArrowFrame, line);
            arrow->setObjectName(QStringLiteral("app-row-output-arrow"));
            QLabel* name = panelLabel(QStringLiteral("app-row-output-name"), 12, QFont::Medium, line);
            // An Ignored horizontal policy keeps a long device name from widening the row; the
            // label takes stretch 1 for whatever width is left.
            name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            auto* remove = new QToolButton(line);
            remove->setObjectName(QStringLiteral("app-row-output-remove"));
            remove->setAutoRaise(true);
            remove->setToolTip(AppRow::kStopPlayingHelp);
            remove->setIconSize(QSize(Row::kRemoveIconSize, Row::kRemoveIconSize));
            // The UID is captured by value, and app_ is read at click time.
            connect(remove, &QToolButton::clicked, this, [this, uid = output.uid] {
                engine_.removeOutput(uid, app_);
            });
            lineLayout->addWidget(arrow);
            lineLayout->addWidget(name, 1);
            lineLayout->addWidget(remove);
            auto* level = new LevelRowWidget(themes_, false, box);
            level->setSliderName(output.name + QStringLiteral(" volume"));
            boxLayout->addWidget(line);
            boxLayout->addWidget(level);
            routesLayout_->addWidget(box);
            // outputs_ stays in the same order as model_.outputs, and the loop below reads both by
            // the same index.
            outputs_.push_back({output.uid, box, arrow, name, remove, level});
        }
    }
    const QColor accent = themes_.palette().brand;
    // Runs on every rebuild, even when the boxes are reused, so names, accent colours and each
    // device's current volume control (which can be null) stay fresh.
    for (std::size_t i = 0; i < outputs_.size(); ++i) {
        OutputEntry& entry = outputs_[i];
        entry.name->setText(model_.outputs[i].name);
        setTextColor(*entry.name, accent);
        entry.arrow->setColor(accent);
        entry.remove->setIcon(symbolIcon(QStringLiteral("xmark.circle.fill"), accent, Row::kRemoveIconSize));
        entry.level->setControl(engine_.volumeControl(entry.uid));
    }
}

MenuModel AppRowWidget::contextMenu() const { return appRowMenu(engine_, mappings_, app_); }

// A new QMimeData is built for each drag, and the caller takes ownership of it.
std::unique_ptr<QMimeData> AppRowWidget::dragData() const {
    auto data = std::make_unique<QMimeData>();
    data->setText(appDragText(app_));
    return data;
}

void AppRowWidget::paintEvent(QPaintEvent*) {
    // The row paints only while a dragged device is over it; otherwise only its children show.
    if (!isRouteTarget_) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    fillRounded(painter, rect(), PanelMetrics::AppRow::kTargetRadius, withOpacity(themes_.palette().brand, 0.15));
}

void AppRowWidget::contextMenuEvent(QContextMenuEvent* event) {
    openPanelMenu(contextMenu(), this, *event);
    // Accepting keeps the event from reaching the parent widget.
    event->accept();
}

}  // namespace quellor
