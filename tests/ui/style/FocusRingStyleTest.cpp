// The controls Qt paints itself wear the program's focus ring, not Fusion's outline in the brand
// colour that chosen and lit controls also wear.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include "TestEnvironment.h"
#include "ui/style/KeyboardFocus.h"
#include "ui/style/QtPalette.h"

using namespace quellor;

namespace {

class FocusRingStyleTest : public test::QuellorTest {};

bool near(QColor a, QColor b) {
    return std::abs(a.red() - b.red()) <= 8 && std::abs(a.green() - b.green()) <= 8 && std::abs(a.blue() - b.blue()) <= 8;
}

TEST_F(FocusRingStyleTest, AButtonAndAFieldFocusedByKeyWearTheRingAndNoBrandOutline) {
    for (ThemeMode theme : {ThemeMode::Booth, ThemeMode::Daylight}) {
        SCOPED_TRACE(rawValue(theme).toStdString());
        applyApplicationPalette(theme);
        QWidget window;
        auto* column = new QVBoxLayout(&window);
        auto* field = new QLineEdit(&window);
        auto* button = new QPushButton("Done", &window);
        column->addWidget(field);
        column->addWidget(button);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        const FocusRing ring = focusRing(theme);
        const QColor brand = palette(theme).brand;
        field->setFocus();
        // Tab to the button, Shift+Tab back to the field: the focus moved by key.
        for (QWidget* control : {static_cast<QWidget*>(button), static_cast<QWidget*>(field)}) {
            SCOPED_TRACE(control->metaObject()->className());
            QTest::keyClick(QApplication::focusWidget(), control == button ? Qt::Key_Tab : Qt::Key_Backtab,
                            control == button ? Qt::NoModifier : Qt::ShiftModifier);
            ASSERT_TRUE(control->hasFocus());
            const QImage shown = control->grab().toImage();
            // Halfway down the left edge: the ring's line, and no pixel of the edge in the brand colour.
            EXPECT_TRUE(near(shown.pixelColor(0, shown.height() / 2), ring.line))
                << shown.pixelColor(0, shown.height() / 2).name().toStdString();
            int brandPixels = 0;
            for (int y = 0; y < shown.height(); ++y) brandPixels += near(shown.pixelColor(1, y), brand);
            EXPECT_EQ(brandPixels, 0);
        }
    }
}

}  // namespace
