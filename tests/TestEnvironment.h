#pragma once
// Test fixtures shared by every test binary.
#include <gtest/gtest.h>

#include <QString>
#include <QTemporaryDir>
#include <memory>

#include "base/Logger.h"
#include "base/UserDefaults.h"
#include "base/VirtualScheduler.h"

namespace quellor::test {

// Installs a fresh VirtualScheduler and in-memory standard UserDefaults around every test.
class GlobalEnvironment : public ::testing::Environment {
public:
    void SetUp() override;
};

// Base fixture: a fresh virtual scheduler and defaults per test, installed as current/standard.
class QuellorTest : public ::testing::Test {
protected:
    QuellorTest();
    ~QuellorTest() override;
    VirtualScheduler& scheduler() { return *scheduler_; }
    UserDefaults& defaults() { return *defaults_; }
    // Advances virtual time, running due work.
    void advance(double seconds) { scheduler_->advance(seconds); }

    std::unique_ptr<VirtualScheduler> scheduler_;
    std::unique_ptr<UserDefaults> defaults_;
    LogCapture logs;
};

// While it lives, no file of this process may grow past `bytes`: writes beyond it fail as on a full
// disk (EFBIG, with SIGXFSZ ignored). Tests run one per process, so the limit touches no other.
class FileSizeLimit {
public:
    explicit FileSizeLimit(qint64 bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    void (*previousHandler_)(int);
    qint64 previousLimit_;
};

// A small disk for full-disk tests. Where the test may mount file systems (root, outside a container
// that forbids it) it is a tmpfs of `bytes` on a temporary folder, filled by a file that takes every
// free block; elsewhere a plain temporary folder, "filled" by a FileSizeLimit at the size of the
// largest file in it (existing bytes may be rewritten, nothing may grow), as a full disk behaves.
// Either way the test runs: it never skips.
class SmallDisk {
public:
    explicit SmallDisk(qint64 bytes = 4 << 20);
    ~SmallDisk();
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    QString path() const { return folder_.path(); }
    QString filePath(const QString& name) const { return folder_.filePath(name); }
    bool isTmpfs() const { return mounted_; }
    // Takes all the room that is left.
    void fill();
    // Gives the room back.
    void free();

private:
    QTemporaryDir folder_;
    bool mounted_ = false;
    std::unique_ptr<FileSizeLimit> limit_;
};

// Puts in `path` a file that nobody can read, root included (the tests run as root, for whom mode 000
// does not stop a read): a socket, which opening fails on. True when it is there.
bool makeUnreadableFile(const QString& path);

}  // namespace quellor::test
