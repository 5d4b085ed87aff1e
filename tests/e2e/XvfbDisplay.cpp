/*
 * Gives end-to-end tests an X server of their own, which is started in the constructor, and ways
 * to query and drive it. Input and window searches go through X clients (xdotool, import) that
 * run() starts with DISPLAY pointing at this server. Window-manager state is read straight from X
 * properties over an xcb connection opened for each request and closed afterwards. Every wait is a
 * poll of the display's state every 50 ms up to a deadline. startWindowManager must succeed before
 * frames, minimising, activation and the EWMH lists give results. Any setup error is kept as text
 * in failure_.
 */
#include "XvfbDisplay.h"

#include <QDeadlineTimer>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QThread>
#include <cstdlib>
#include <cstring>
#include <vector>
#include <xcb/xcb.h>

namespace quellor::test {

// -noreset keeps the server from resetting each time its last client disconnects, which would
// otherwise happen after almost every query here because each opens and closes its own connection.
// -nolisten tcp allows local connections only.
XvfbDisplay::XvfbDisplay(QSize screen) {
    // -displayfd picks a free display number and writes it to our standard output once the server
    // accepts connections.
    server_.start("Xvfb", {"-displayfd", "1", "-screen", "0", QStringLiteral("%1x%2x24").arg(screen.width()).arg(screen.height()),
                           "-nolisten", "tcp", "-noreset"});
    if (!server_.waitForStarted(60000)) {
        failure_ = QStringLiteral("Xvfb could not be started: ") + server_.errorString();
        return;
    }
    // A loaded machine (a sanitized build beside other tests) can take long to bring a server up;
    // the test's own time limit is the bound that matters, so this waits well within it.
    QDeadlineTimer deadline(kStartSeconds * 1000);
    QByteArray out;
    // Stops on a full line, on the deadline or when Xvfb exits. Output may arrive in pieces, so it
    // is accumulated.
    while (!out.contains('\n') && !deadline.hasExpired() && server_.state() == QProcess::Running) {
        server_.waitForReadyRead(200);
        out += server_.readAllStandardOutput();
    }
    bool ok = false;
    // For example, an output of "7\n" gives the name ":7". Anything that is not a number leaves
    // name_ empty, and isRunning() then reports false.
    int number = out.trimmed().toInt(&ok);
    if (ok) {
        name_ = QStringLiteral(":%1").arg(number);
        return;
    }
    failure_ = QStringLiteral("Xvfb did not start within %1 s (%2); it printed: %3")
                   .arg(kStartSeconds)
                   .arg(server_.state() == QProcess::Running ? QStringLiteral("still running") : QStringLiteral("exited"))
                   .arg(QString::fromLocal8Bit(out + server_.readAllStandardError()));
}

// The window manager is killed first, while the server it uses still exists. The server is asked
// to terminate and is killed if it has not ended after 5 s.
XvfbDisplay::~XvfbDisplay() {
    if (windowManager_.state() != QProcess::NotRunning) {
        windowManager_.kill();
        windowManager_.waitForFinished(5000);
    }
    if (server_.state() != QProcess::NotRunning) {
        server_.terminate();
        if (!server_.waitForFinished(5000)) {
            server_.kill();
            server_.waitForFinished(5000);
        }
    }
}

std::optional<QByteArray> XvfbDisplay::run(const QString& program, const QStringList& arguments) const {
    QProcess client;
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", name_);
    client.setProcessEnvironment(env);
    client.start(program, arguments);
    // A timeout of 20 s, a crash or any non-zero exit gives nullopt. Callers such as windows()
    // therefore turn every failure into an empty result.
    if (!client.waitForFinished(20000) || client.exitStatus() != QProcess::NormalExit || client.exitCode() != 0) return std::nullopt;
    return client.readAllStandardOutput();
}

QStringList XvfbDisplay::windows(qint64 pid, const QString& title) const {
    // The title is escaped and anchored, so "Quellor" matches only that exact title and not a
    // longer one that contains it.
    auto out = run("xdotool", {"search", "--all", "--onlyvisible", "--pid", QString::number(pid), "--name",
                               "^" + QRegularExpression::escape(title) + "$"});
    if (!out) return {};
    return QString::fromUtf8(*out).split('\n', Qt::SkipEmptyParts);
}

bool XvfbDisplay::waitUntil(const std::function<bool()>& condition, double seconds) const {
    QDeadlineTimer deadline(qint64(seconds * 1000));
    while (!condition()) {
        // Checks once more after the deadline, so a condition that becomes true at the last moment
        // still counts. With 0 seconds the condition is evaluated twice.
        if (deadline.hasExpired()) return condition();
        QThread::msleep(50);
    }
    return true;
}

std::optional<QString> XvfbDisplay::waitForWindow(qint64 pid, const QString& title, double seconds) const {
    std::optional<QString> found;
    // The return value of waitUntil is not needed: found is set exactly when the condition held.
    waitUntil(
        [&] {
            auto list = windows(pid, title);
            if (!list.isEmpty()) found = list.first();
            return found.has_value();
        },
        seconds);
    return found;
}

QStringList XvfbDisplay::windows(qint64 pid, const QString& title, const std::function<bool(const QRect&)>& shape) const {
    QStringList matching;
    for (const QString& w : windows(pid, title)) {
        // A window whose geometry cannot be read is left out, as is one that fails `shape`.
        if (auto frame = geometry(w); frame && shape(*frame)) matching << w;
    }
    return matching;
}

std::optional<QString> XvfbDisplay::waitForWindow(qint64 pid, const QString& title,
                                                  const std::function<bool(const QRect&)>& shape, double seconds) const {
    std::optional<QString> found;
    waitUntil(
        [&] {
            auto list = windows(pid, title, shape);
            if (!list.isEmpty()) found = list.first();
            return found.has_value();
        },
        seconds);
    return found;
}

std::optional<QRect> XvfbDisplay::geometry(const QString& window) const {
    auto out = run("xdotool", {"getwindowgeometry", "--shell", window});
    if (!out) return std::nullopt;
    QRect rect;
    // Parses xdotool's shell lines such as "X=10" and "WIDTH=800". moveLeft and moveTop keep the
    // size, so the keys may come in any order. Lines without exactly one '=' are skipped, and keys
    // it does not know, such as WINDOW and SCREEN, are ignored.
    for (const QString& line : QString::fromUtf8(*out).split('\n', Qt::SkipEmptyParts)) {
        const auto kv = line.split('=');
        if (kv.size() != 2) continue;
        int v = kv[1].toInt();
        if (kv[0] == "X") rect.moveLeft(v);
        else if (kv[0] == "Y") rect.moveTop(v);
        else if (kv[0] == "WIDTH") rect.setWidth(v);
        else if (kv[0] == "HEIGHT") rect.setHeight(v);
    }
    return rect;
}

QImage XvfbDisplay::screenshot(const QString& window) const {
    // Writes the capture as PNG to standard output. A failed capture gives a null image.
    // Converting to RGB32 gives every captured image the same pixel format.
    auto png = run("import", {"-window", window, "png:-"});
    return png ? QImage::fromData(*png, "PNG").convertToFormat(QImage::Format_RGB32) : QImage();
}

bool XvfbDisplay::key(const QString& window, const QString& keys) const {
    // --sync waits until the window has the focus, so the keys are not typed into another window.
    // --clearmodifiers releases any modifier keys that are held.
    return run("xdotool", {"windowfocus", "--sync", window}) && run("xdotool", {"key", "--clearmodifiers", keys});
}

namespace {

// A connection to the display for one request; closed with the object.
struct XConnection {
    // Connects to the display given by name; ok() reports whether that failed.
    explicit XConnection(const QString& display) : c(xcb_connect(display.toLocal8Bit().constData(), nullptr)) {}
    ~XConnection() { xcb_disconnect(c); }
    bool ok() const { return xcb_connection_has_error(c) == 0; }
    xcb_atom_t atom(const char* name) const {
        // only_if_exists is 0, so a missing atom is created. If there is no reply, XCB_ATOM_NONE
        // is returned.
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return atom;
    }
    // The root of the server's first screen.
    xcb_window_t root() const { return xcb_setup_roots_iterator(xcb_get_setup(c)).data->root; }
    xcb_connection_t* c;
};

}  // namespace

bool XvfbDisplay::askToClose(const QString& window) const {
    bool ok = false;
    const xcb_window_t id = window.toUInt(&ok);
    XConnection x(name_);
    if (!ok || !x.ok()) return false;
    // A 32-bit client message in WM_PROTOCOLS form, carrying WM_DELETE_WINDOW and a timestamp.
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = id;
    event.type = x.atom("WM_PROTOCOLS");
    event.data.data32[0] = x.atom("WM_DELETE_WINDOW");
    event.data.data32[1] = XCB_CURRENT_TIME;
    // An empty event mask sends the message to the client that created the window. The checked
    // request turns an X error, such as an unknown window id, into a false result.
    xcb_void_cookie_t sent = xcb_send_event_checked(x.c, 0, id, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
    xcb_generic_error_t* error = xcb_request_check(x.c, sent);
    std::free(error);
    return !error;
}

QStringList XvfbDisplay::stackingOrder() const {
    XConnection x(name_);
    if (!x.ok()) return {};
    // The X server lists the root's children bottom to top. With openbox running these are its
    // frame windows and not the clients' own windows; clientStacking() gives the clients.
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(x.c, xcb_query_tree(x.c, x.root()), nullptr);
    if (!tree) return {};
    QStringList order;
    const xcb_window_t* children = xcb_query_tree_children(tree);
    for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) order << QString::number(children[i]);
    std::free(tree);
    return order;
}

namespace {

// The 32-bit values of a property of `window`; empty when it has none.
std::vector<std::uint32_t> cardinals(const XConnection& x, xcb_window_t window, const char* property, xcb_atom_t type) {
    xcb_get_property_reply_t* reply =
        xcb_get_property_reply(x.c, xcb_get_property(x.c, 0, window, x.atom(property), type, 0, 4096), nullptr);
    std::vector<std::uint32_t> values;
    if (reply && reply->format == 32) {
        const auto* data = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
        // The value length is in bytes, so it is divided by 4 to get the count of 32-bit values.
        values.assign(data, data + xcb_get_property_value_length(reply) / 4);
    }
    std::free(reply);
    return values;
}

// The values of a property of the root (an empty `window`) or of `window`, on a connection of its
// own; empty when the window or the property is missing. `type` 0 is the property's own name.
std::vector<std::uint32_t> property(const QString& display, const QString& window, const char* name, xcb_atom_t type) {
    XConnection x(display);
    if (!x.ok()) return {};
    bool ok = true;
    // A window string that is not a number gives an empty result instead of a query on window 0.
    const xcb_window_t id = window.isEmpty() ? x.root() : window.toUInt(&ok);
    if (!ok) return {};
    return cardinals(x, id, name, type ? type : x.atom(name));
}

std::optional<QString> windowValue(const std::vector<std::uint32_t>& values) {
    // An empty list or None (0) means there is no window.
    if (values.empty() || values[0] == XCB_WINDOW_NONE) return std::nullopt;
    return QString::number(values[0]);
}

}  // namespace

bool XvfbDisplay::startWindowManager() {
    // A home of its own: openbox keeps its session and cache files there.
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", name_);
    // Every path is under the temporary directory, so openbox's files stay out of the user's home.
    env.insert("HOME", windowManagerHome_.path());
    env.insert("XDG_CONFIG_HOME", windowManagerHome_.path() + "/config");
    env.insert("XDG_CACHE_HOME", windowManagerHome_.path() + "/cache");
    windowManager_.setProcessEnvironment(env);
    // Merged channels let the failure text below include everything openbox printed.
    windowManager_.setProcessChannelMode(QProcess::MergedChannels);
    windowManager_.start("openbox", {"--sm-disable"});
    if (!windowManager_.waitForStarted(20000)) {
        failure_ = QStringLiteral("openbox could not be started: ") + windowManager_.errorString();
        return false;
    }
    const bool managing =
        waitUntil([&] { return !property(name_, {}, "_NET_SUPPORTING_WM_CHECK", XCB_ATOM_WINDOW).empty(); }, 60);
    if (!managing) failure_ = QStringLiteral("openbox did not take the display: ") + QString::fromLocal8Bit(windowManager_.readAll());
    return managing;
}

QStringList XvfbDisplay::clientStacking() const {
    QStringList order;
    // Empty until a window manager publishes the list.
    for (std::uint32_t w : property(name_, {}, "_NET_CLIENT_LIST_STACKING", XCB_ATOM_WINDOW)) order << QString::number(w);
    return order;
}

std::optional<QString> XvfbDisplay::activeWindow() const {
    return windowValue(property(name_, {}, "_NET_ACTIVE_WINDOW", XCB_ATOM_WINDOW));
}

std::optional<QRect> XvfbDisplay::placement(const QString& window) const {
    bool ok = false;
    const xcb_window_t id = window.toUInt(&ok);
    XConnection x(name_);
    if (!ok || !x.ok()) return std::nullopt;
    // The size comes from the window itself, and the position comes from translating its (0,0) to
    // root coordinates. A frame's offset is therefore counted only once. If either reply is
    // missing the result is nullopt.
    xcb_get_geometry_reply_t* size = xcb_get_geometry_reply(x.c, xcb_get_geometry(x.c, id), nullptr);
    xcb_translate_coordinates_reply_t* at =
        xcb_translate_coordinates_reply(x.c, xcb_translate_coordinates(x.c, id, x.root(), 0, 0), nullptr);
    std::optional<QRect> rect;
    if (size && at) rect = QRect(at->dst_x, at->dst_y, size->width, size->height);
    std::free(size);
    std::free(at);
    return rect;
}

std::optional<QMargins> XvfbDisplay::frameExtents(const QString& window) const {
    // Left, right, top, bottom.
    const auto extents = property(name_, window, "_NET_FRAME_EXTENTS", XCB_ATOM_CARDINAL);
    if (extents.size() != 4) return std::nullopt;
    // QMargins takes left, top, right, bottom, so the order is rearranged: extents {2, 3, 20, 4}
    // give left 2, top 20, right 3, bottom 4.
    return QMargins(int(extents[0]), int(extents[2]), int(extents[1]), int(extents[3]));
}

bool XvfbDisplay::isMinimised(const QString& window) const {
    // WM_STATE's first value: 1 normal, 3 iconic.
    const auto state = property(name_, window, "WM_STATE", 0);
    return !state.empty() && state[0] == 3;
}

std::optional<QString> XvfbDisplay::transientFor(const QString& window) const {
    return windowValue(property(name_, window, "WM_TRANSIENT_FOR", XCB_ATOM_WINDOW));
}

QStringList XvfbDisplay::allowedActions(const QString& window) const {
    // This connection only turns atoms into names; property() opens one of its own to read the
    // list.
    XConnection x(name_);
    if (!x.ok()) return {};
    QStringList names;
    for (std::uint32_t atom : property(name_, window, "_NET_WM_ALLOWED_ACTIONS", XCB_ATOM_ATOM)) {
        xcb_get_atom_name_reply_t* reply = xcb_get_atom_name_reply(x.c, xcb_get_atom_name(x.c, atom), nullptr);
        if (reply) names << QString::fromLatin1(xcb_get_atom_name_name(reply), xcb_get_atom_name_name_length(reply));
        std::free(reply);
    }
    return names;
}

bool XvfbDisplay::minimise(const QString& window) const {
    // --sync alone is not taken as proof, so this also polls until WM_STATE reports iconic.
    return run("xdotool", {"windowminimize", "--sync", window}).has_value() && waitUntil([&] { return isMinimised(window); });
}

bool XvfbDisplay::type(const QString& window, const QString& text) const {
    return run("xdotool", {"windowfocus", "--sync", window}) && run("xdotool", {"type", "--delay", "20", text});
}

bool XvfbDisplay::click(QPoint p) const {
    // No --sync: it waits for a motion event, and there is none when the pointer is already there
    // (the same point clicked again). The server handles the move before the click anyway.
    return run("xdotool", {"mousemove", QString::number(p.x()), QString::number(p.y()), "click", "1"}).has_value();
}

bool XvfbDisplay::drag(QPoint from, QPoint to, int steps) const {
    QStringList args{"mousemove", QString::number(from.x()), QString::number(from.y()), "mousedown", "1"};
    for (int i = 1; i <= steps; ++i) {
        // QPoint's division by an int rounds each coordinate. From (0,0) to (100,50) in 10 steps,
        // step 3 is (300,150)/10 = (30,15), and the last step lands exactly on `to`. With steps 0
        // or less the loop does not run, so there is no division by zero.
        const QPoint p = from + (to - from) * i / steps;
        args << "sleep" << "0.05" << "mousemove" << QString::number(p.x()) << QString::number(p.y());
    }
    // A 0.2 s pause before the release, after the last move.
    args << "sleep" << "0.2" << "mouseup" << "1";
    return run("xdotool", args).has_value();
}

}  // namespace quellor::test
