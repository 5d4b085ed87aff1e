#pragma once
// What a screen reader sees of the program, for whole-program tests: a session bus of the test's own
// with the accessibility (AT-SPI) bus that at-spi-bus-launcher runs beside it, a program told to
// speak to it, and scripts/atspi-tree.py (Debian's python3-pyatspi) reading the program's tree and
// running its actions as a screen reader does. Nothing of the desktop's own buses is touched.
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QRect>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

namespace quellor::test {

class QuellorProcess;

class AccessibilityBus {
public:
    AccessibilityBus();
    ~AccessibilityBus();

    // What is missing to run one (a program, the Python bindings), if anything.
    static std::optional<QString> missingProgram();
    bool isRunning() const { return failure_.isEmpty(); }
    QString failure() const { return failure_; }

    // The program speaks to this bus, with its accessibility on as a screen reader turns it on.
    void prepare(QuellorProcess& app) const;

    // The program's tree as a screen reader reads it (the shown objects, each with "role", "name",
    // "description", "states", "extents" [x, y, width, height] on the screen, "value" where it has
    // one, "children"); nothing when it cannot be read (the program is not on the bus yet).
    std::optional<QJsonObject> tree() const;
    // Runs the action `action` ("Press", "SetFocus") of the first shown object named `name`.
    bool act(const QString& name, const QString& action) const;

    // Listens to the program's focus and window events as a screen reader does, from now on (before
    // the program starts, or at any time after); false when the listener could not be put in place.
    bool listen();
    // What was heard since listen(), in order: each event as "event" ("focus", "activate",
    // "deactivate", "active", "inactive"), the object's "role" and "name", and the "window" it stands
    // in as [role, name].
    std::vector<QJsonObject> heard();
    // Waits until an event after the first `from` heard satisfies `match`; its index.
    std::optional<std::size_t> waitToHear(const std::function<bool(const QJsonObject&)>& match, std::size_t from = 0,
                                          double seconds = 120);
    // Matches a focus event on an object of `role` named `name` (any name when empty).
    static std::function<bool(const QJsonObject&)> focusOn(const QString& role, const QString& name = {});

    // The objects of `tree` (depth first) for which `match` holds.
    static std::vector<QJsonObject> find(const QJsonObject& tree, const std::function<bool(const QJsonObject&)>& match);
    static std::optional<QJsonObject> named(const QJsonObject& tree, const QString& name);
    static bool has(const QJsonObject& node, const QString& state) {
        return node.value("states").toArray().contains(state);
    }
    static QRect extents(const QJsonObject& node);

private:
    std::optional<QByteArray> runScript(const QStringList& arguments) const;

    QProcess session_;
    QProcess launcher_;
    QProcess listener_;
    QByteArray unread_;
    std::vector<QJsonObject> heard_;
    QString address_;
    QString script_;
    QString failure_;
};

}  // namespace quellor::test
