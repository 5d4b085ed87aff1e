/*
 * Sends each record to standard error and to every registered sink. Logger::log() works in two
 * steps. Under the registry mutex it decides whether standard error shows the record, using a
 * QLoggingCategory cached per category, and it copies the sink list. After releasing the lock it
 * writes the line and calls the sinks. The printf-style methods only format their text before
 * calling log(). LogCapture registers a sink that appends to its own mutex-guarded vector, and its
 * queries read a copy of that vector.
 */
#include "base/Logger.h"

#include <QLoggingCategory>
#include <cstdarg>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>

namespace quellor {
namespace {

// A component's category in Qt's logging rules ("com.larchfen.quellor.MixerEngine"), which decide
// the lines standard error shows. Debug and info lines are off unless the rules turn them on.
struct RuleCategory {
    explicit RuleCategory(const QString& category)
        : name(QByteArray(Logger::kSubsystem) + '.' + category.toUtf8()), rules(name.constData(), QtWarningMsg) {}
    QByteArray name;  // outlives the category, which keeps only the pointer
    QLoggingCategory rules;
};

struct Registry {
    std::mutex mutex;
    std::map<int, Logger::Sink> sinks;
    // Handles start at 1 and only grow, so a removed handle is not given out again.
    int next = 1;
    bool stderrEnabled = true;
    std::map<QString, std::unique_ptr<RuleCategory>> categories;
};

Registry& registry() {
    static Registry r;
    return r;
}

QString vformat(const char* fmt, va_list ap) { return QString::vasprintf(fmt, ap); }

}  // namespace

const char* logLevelName(LogLevel level) {
    switch (level) {
    case LogLevel::Debug: return "debug";
    case LogLevel::Info: return "info";
    case LogLevel::Default: return "default";
    case LogLevel::Error: return "error";
    }
    // Reached only for a value outside the enumerators.
    return "default";
}

void Logger::log(LogLevel level, const QString& text) const {
    LogRecord record{category_, level, text};
    auto& r = registry();
    std::vector<Sink> sinks;
    bool toStderr;
    {
        std::lock_guard lock(r.mutex);
        toStderr = r.stderrEnabled;
        if (toStderr) {
            // operator[] inserts an empty entry for a category seen for the first time. It is
            // filled once and reused by later calls.
            std::unique_ptr<RuleCategory>& entry = r.categories[category_];
            if (!entry) entry = std::make_unique<RuleCategory>(category_);
            const QLoggingCategory& rules = entry->rules;
            switch (level) {
            case LogLevel::Debug: toStderr = rules.isDebugEnabled(); break;
            case LogLevel::Info: toStderr = rules.isInfoEnabled(); break;
            // Default is shown as Qt's warning level and Error as critical.
            case LogLevel::Default: toStderr = rules.isWarningEnabled(); break;
            case LogLevel::Error: toStderr = rules.isCriticalEnabled(); break;
            }
        }
        // The sinks are copied so that they run after the lock is released. A sink that logs or
        // adds a sink would otherwise deadlock on the non-recursive mutex.
        for (auto& [h, s] : r.sinks) sinks.push_back(s);
    }
    if (toStderr) {
        // Category "MixerEngine", level Error and text "x" give "[com.larchfen.quellor]
        // MixerEngine error: x".
        QByteArray line = QStringLiteral("[%1] %2 %3: %4\n")
                              .arg(QLatin1String(kSubsystem), category_,
                                   QLatin1String(logLevelName(level)), text)
                              .toUtf8();
        std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
    }
    for (auto& s : sinks) s(record);
}

// Expects a parameter named fmt and a member log() in scope.
#define QUELLOR_LOG_BODY(level)         \
    va_list ap;                         \
    va_start(ap, fmt);                  \
    QString text = vformat(fmt, ap);    \
    va_end(ap);                         \
    log(level, text)

void Logger::debug(const char* fmt, ...) const { QUELLOR_LOG_BODY(LogLevel::Debug); }
void Logger::info(const char* fmt, ...) const { QUELLOR_LOG_BODY(LogLevel::Info); }
void Logger::notice(const char* fmt, ...) const { QUELLOR_LOG_BODY(LogLevel::Default); }
void Logger::error(const char* fmt, ...) const { QUELLOR_LOG_BODY(LogLevel::Error); }

int Logger::addSink(Sink sink) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    int h = r.next++;
    r.sinks[h] = std::move(sink);
    return h;
}

void Logger::removeSink(int handle) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    r.sinks.erase(handle);
}

void Logger::setStderrEnabled(bool enabled) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    r.stderrEnabled = enabled;
}

struct LogCapture::Impl {
    mutable std::mutex mutex;
    std::vector<LogRecord> records;
};

LogCapture::LogCapture() : impl_(new Impl) {
    // The lambda holds the raw impl_ pointer, which is valid only until the destructor deletes it.
    handle_ = Logger::addSink([impl = impl_](const LogRecord& r) {
        std::lock_guard lock(impl->mutex);
        impl->records.push_back(r);
    });
}

LogCapture::~LogCapture() {
    // The sink is removed before impl_ is deleted, so the registry no longer holds a sink that
    // writes into it.
    Logger::removeSink(handle_);
    delete impl_;
}

std::vector<LogRecord> LogCapture::records() const {
    std::lock_guard lock(impl_->mutex);
    // Returns a copy, so the query methods below scan a snapshot without holding the lock.
    return impl_->records;
}

std::vector<LogRecord> LogCapture::records(const QString& category) const {
    std::vector<LogRecord> out;
    for (auto& r : records())
        if (category.isEmpty() || r.category == category) out.push_back(r);
    return out;
}

bool LogCapture::contains(const QString& category, LogLevel level, const QString& text) const {
    for (auto& r : records())
        if (r.category == category && r.level == level && r.text == text) return true;
    return false;
}

bool LogCapture::containsText(const QString& text) const {
    for (auto& r : records())
        if (r.text.contains(text)) return true;
    return false;
}

int LogCapture::count(const QString& text) const {
    int n = 0;
    for (auto& r : records())
        if (r.text == text) ++n;
    return n;
}

void LogCapture::clear() {
    std::lock_guard lock(impl_->mutex);
    impl_->records.clear();
}

}  // namespace quellor
