/*
 * Sets up what tests share: a fallback virtual scheduler installed once for the whole run, and a
 * per-test scheduler and standard defaults that each fixture swaps in and puts back afterwards. It
 * also offers two ways to make a disk look full. SmallDisk tries to mount a tmpfs first; when that
 * fails, fill() instead caps the process's file size with a FileSizeLimit. That limit lowers
 * RLIMIT_FSIZE and ignores SIGXFSZ for as long as it lives, and restores both when destroyed.
 * makeUnreadableFile leaves a bound Unix socket's node in a folder, which cannot be opened for
 * reading.
 */
#include "TestEnvironment.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace quellor::test {

namespace {
// SetUp installs it, and every fixture's destructor puts it back, so the current scheduler never
// points at a per-test one that has been destroyed.
VirtualScheduler g_fallbackScheduler;
}

void GlobalEnvironment::SetUp() {
    Scheduler::install(&g_fallbackScheduler);
    // Logging to stderr stays off unless QUELLOR_TEST_VERBOSE holds a non-empty value.
    if (qEnvironmentVariableIsEmpty("QUELLOR_TEST_VERBOSE")) Logger::setStderrEnabled(false);
}

QuellorTest::QuellorTest()
    : scheduler_(std::make_unique<VirtualScheduler>()), defaults_(std::make_unique<UserDefaults>()) {
    Scheduler::install(scheduler_.get());
    UserDefaults::installStandard(defaults_.get());
}

QuellorTest::~QuellorTest() {
    defaults_.reset();
    UserDefaults::installStandard(nullptr);
    // The fallback goes back in before the destructor body ends, which is before the scheduler_
    // member is destroyed.
    Scheduler::install(&g_fallbackScheduler);
}

// std::signal returns the handler that was in place, kept here for restoring; with SIGXFSZ
// ignored, a write past the limit fails with EFBIG instead of ending the process.
FileSizeLimit::FileSizeLimit(qint64 bytes) : previousHandler_(std::signal(SIGXFSZ, SIG_IGN)) {
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    previousLimit_ = qint64(limit.rlim_cur);
    // Only the soft limit changes and the hard limit is written back as read, so the old soft
    // limit can be raised back later.
    limit.rlim_cur = rlim_t(bytes);
    EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
}

FileSizeLimit::~FileSizeLimit() {
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = rlim_t(previousLimit_);
    setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, previousHandler_);
}

SmallDisk::SmallDisk(qint64 bytes) {
    EXPECT_TRUE(folder_.isValid());
    // The user's alone, as a temporary folder (the other branch) and the program's own folders are.
    const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0700";
    // Mounting needs privilege; when it fails, mounted_ stays false and the folder stays a plain
    // temporary directory, which takes the file-size-limit branch.
    mounted_ = ::mount("tmpfs", QFile::encodeName(folder_.path()).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                       options.constData()) == 0;
    ::testing::Test::RecordProperty("full_disk", mounted_ ? "tmpfs" : "file size limit");
}

SmallDisk::~SmallDisk() {
    // The limit is lifted first; MNT_DETACH unmounts lazily, so files still open inside the tmpfs
    // do not stop the unmount.
    limit_.reset();
    if (mounted_) ::umount2(QFile::encodeName(folder_.path()).constData(), MNT_DETACH);
}

void SmallDisk::fill() {
    if (!mounted_) {
        // The cap is the size of the largest file anywhere under the folder: files of 10 and 300
        // bytes give 300, so no file may grow past that, and an empty folder gives 0.
        qint64 largest = 0;
        for (QDirIterator it(path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();)
            largest = std::max(largest, QFileInfo(it.next()).size());
        limit_ = std::make_unique<FileSizeLimit>(largest);
        return;
    }
    const int fd = ::open(QFile::encodeName(filePath(".filler")).constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    // 4 KiB blocks are appended until write stops returning a positive count, which on the tmpfs
    // happens when it has no blocks left.
    static const std::vector<char> block(4096, '\1');
    while (::write(fd, block.data(), block.size()) > 0) {
    }
    ::close(fd);
}

void SmallDisk::free() {
    // Drops whichever fill is in place; in the limit branch there is no filler, so the remove
    // simply fails.
    limit_.reset();
    QFile::remove(filePath(".filler"));
}

bool makeUnreadableFile(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // sun_path must also hold the terminating zero, which the zero-initialised address supplies; a
    // path that long or longer cannot be bound.
    if (std::size_t(native.size()) >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, native.constData(), std::size_t(native.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);  // the socket's node stays in the folder
    // Reports success only when the bind made the node and opening that node for reading then
    // fails.
    return bound && QFileInfo::exists(path) && !QFile(path).open(QIODevice::ReadOnly);
}

}  // namespace quellor::test
