#pragma once
// A button of the console's top bar (ConsoleTopBarWidget).
//
// Threads: main thread only.

#include <QToolButton>
#include <functional>

#include "ui/console/ConsoleTopBar.h"

namespace quellor {

// A plain button that paints a TopBarButtonFace: an optional symbol and an optional text on an
// optional rounded background, with the face's tool tip, accessible name and object name.
class TopBarButtonWidget : public QToolButton {
    Q_OBJECT
public:
    enum class Shape {
        Glyph,  // a 26 by 26 icon frame (sidebar, settings, more-menu)
        Pill,   // 22 high, padded across (the lock)
        Text,   // the text alone (CLEAR SOLO)
    };
    TopBarButtonWidget(Shape shape, double symbolSize, double tracking, std::function<TopBarButtonFace()> face,
                       QWidget* parent = nullptr);
    void setPadding(double padding);
    // Takes the face again (state or theme changed).
    void refresh();
    const TopBarButtonFace& face() const { return face_; }
    QSize sizeHint() const override;

    // The bar's texts: bold, monospaced, tracked.
    static QFont barFont(double tracking);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QFont textFont() const;

    Shape shape_;
    double symbolSize_;
    double tracking_;
    double padding_ = 0;
    std::function<TopBarButtonFace()> faceOf_;
    TopBarButtonFace face_;
};

}  // namespace quellor
