#include "app/QtUpdateHost.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QWidget>
#include <algorithm>

#include "app/ShellMetrics.h"

namespace quellor {

namespace {

// A window-modal dialog shown over `window`: what another platform calls an attached sheet.
QList<QDialog*> attachedSheets(QWidget* window) {
    QList<QDialog*> sheets;
    for (QDialog* dialog : window->findChildren<QDialog*>()) {
        if (dialog->isVisible() && dialog->isWindow() && dialog->windowModality() == Qt::WindowModal) sheets.append(dialog);
    }
    return sheets;
}

// A window of the program that a user works in: a main window, a dialog or a sheet, shown and
// framed by the window manager.
bool isUsersWindow(const QWidget* w) {
    if (!w || !w->isWindow() || !w->isVisible()) return false;
    if (w->windowType() != Qt::Window && w->windowType() != Qt::Dialog) return false;
    return !(w->windowFlags() & Qt::BypassWindowManagerHint);
}

// Qt sizes a message box by its text and lets the informative text below wrap at any width: a
// short title gives a narrow box, and "You have the newest version." broke over two lines. The
// informative text is given the width of its longest line, up to the one an alert's lines wrap at.
void fitInformativeText(QMessageBox& box) {
    auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"));
    if (!label) return;
    const QFontMetrics metrics(label->font());
    int widest = 0;
    // Measured as the label lays its text out, glyphs' overhangs and all.
    for (const QString& line : label->text().split(QLatin1Char('\n')))
        widest = std::max(widest, metrics.boundingRect(QRect(0, 0, 4000, 4000), Qt::TextWordWrap, line).width());
    label->setMinimumWidth(std::min(widest, ShellMetrics::Alert::kLineWidth));
}

}  // namespace

QtUpdateHost::QtUpdateHost(QObject* parent) : UpdateHost(parent) {
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state != Qt::ApplicationActive) emit didResignActive();
        });
    }
}

QWidget* QtUpdateHost::presentingWindow() {
    QWidget* active = QApplication::activeWindow();
    if (isUsersWindow(active)) return active;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (qobject_cast<QDialog*>(w) || !isUsersWindow(w)) continue;
        // Over the sheet that stands over the window, where the user's eyes are.
        const QList<QDialog*> sheets = attachedSheets(w);
        return sheets.isEmpty() ? w : sheets.constLast();
    }
    return nullptr;
}

bool QtUpdateHost::isActive() const { return QGuiApplication::applicationState() == Qt::ApplicationActive; }

void QtUpdateHost::presentAlert(const Alert& alert, std::function<void(int)> answer) {
    QWidget* parent = presentingWindow();
    auto* box = new QMessageBox(parent);
    box->setObjectName(QStringLiteral("update-alert"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowTitle(QStringLiteral("Quellor"));
    box->setText(alert.message);
    box->setInformativeText(alert.informativeText);
    fitInformativeText(*box);
    QList<QAbstractButton*> buttons;
    for (int i = 0; i < alert.buttons.size(); ++i) {
        QPushButton* b = box->addButton(alert.buttons[i], i == 0 ? QMessageBox::AcceptRole : QMessageBox::RejectRole);
        if (i == 0) box->setDefaultButton(b);
        buttons.append(b);
    }
    box->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    QObject::connect(box, &QMessageBox::buttonClicked, box, [buttons, answer](QAbstractButton* clicked) {
        if (answer) answer(int(buttons.indexOf(clicked)));
    });
    box->show();
}

void QtUpdateHost::endAttachedSheets() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (qobject_cast<QDialog*>(w)) continue;
        for (QDialog* sheet : attachedSheets(w)) sheet->reject();
    }
}

void QtUpdateHost::requestTermination() { QCoreApplication::quit(); }

}  // namespace quellor
