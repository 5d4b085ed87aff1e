#include "app/PermissionWindowController.h"

#include "app/PermissionTexts.h"
#include "engine/MixerEngine.h"
#include "ui/style/WindowPlacement.h"

namespace quellor {

PermissionWindowController::PermissionWindowController(MixerEngine& engine, ThemeController& themes, QObject* parent)
    : PermissionWindowController([e = QPointer<MixerEngine>(&engine)] { return e && e->needsAudioCapturePermission(); }, themes,
                                 parent) {
    connect(&engine, &MixerEngine::needsAudioCapturePermissionChanged, this, &PermissionWindowController::flagChanged);
}

PermissionWindowController::PermissionWindowController(std::function<bool()> flag, ThemeController& themes, QObject* parent)
    : QObject(parent), flag_(std::move(flag)), themes_(themes) {
    update();
}

PermissionWindowController::~PermissionWindowController() { delete window_.data(); }

void PermissionWindowController::flagChanged() {
    Scheduler::current().post(alive_.guard([this] { update(); }));
}

void PermissionWindowController::update() {
    if (!flag_()) {
        if (window_) log_.info("Audio capture is allowed again; closing the permission window");
        dropWindow();
        return;
    }
    if (shownThisLaunch_) return;
    shownThisLaunch_ = true;
    log_.info("Audio capture is not allowed; explaining the permission");
    auto* view = new PermissionWindowView(themes_, [weak = alive_.weak(), this] {
        if (weak.lock()) close();
    });
    view->setWindowTitle(permission::kWindowTitle);
    // A dialog of the whole application that takes its input until it is answered or closed: the
    // window manager keeps it above every window of the program, and the focus a window of the
    // program is given comes to it, however late that window opens (the startup screen, the main
    // window).
    view->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    view->setWindowModality(Qt::ApplicationModal);
    view->setAttribute(Qt::WA_DeleteOnClose, false);
    centreOnPrimaryScreen(*view);
    showInFront(*view);
    dropWindow();
    window_ = view;
}

void PermissionWindowController::close() { dropWindow(); }

void PermissionWindowController::bringToFront() {
    if (window_ && window_->isVisible()) showInFront(*window_);
}

void PermissionWindowController::dropWindow() {
    QWidget* window = window_;
    window_ = nullptr;
    // The window may be closing from one of its own buttons.
    retired_.retire(window);
}

}  // namespace quellor
