#include "base/output_file.h"

#include <QRandomGenerator>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "base/hanko_error.h"
#include "base/native_name.h"

namespace hanko {

// Writes straight to a file descriptor and keeps the first error's number, so
// that a full disk or a closed pipe is reported as what it is.
class OutputFile::Device : public QIODevice {
public:
    explicit Device(int fd, bool closeAtEnd) : fd_(fd), closeAtEnd_(closeAtEnd) { open(QIODevice::WriteOnly); }
    ~Device() override { release(); }
    int fd() const { return fd_; }
    int error() const { return error_; }
    void noteError(int e)
    {
        if (!error_)
            error_ = e;
    }
    // Closes the descriptor (never standard output); false when closing fails.
    bool release()
    {
        if (fd_ < 0 || !closeAtEnd_)
            return true;
        const int fd = std::exchange(fd_, -1);
        if (::close(fd) != 0) {
            noteError(errno);
            return false;
        }
        return true;
    }
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 size) override
    {
        if (error_ || fd_ < 0)
            return -1;
        qint64 done = 0;
        while (done < size) {
            const ssize_t n = ::write(fd_, data + done, size_t(size - done));
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                noteError(errno);
                setErrorString(systemErrorText(errno));
                return -1;
            }
            done += n;
        }
        return done;
    }

private:
    int fd_;
    bool closeAtEnd_;
    int error_ = 0;
};

namespace {

// The file a name leads to through its symlinks, as the kernel would follow
// them; fails with ELOOP for a loop. A missing last target is the name to create.
bool resolveLinks(QByteArray &path, int &error)
{
    for (int depth = 0; depth < 40; ++depth) {
        struct stat st {};
        if (::lstat(path.constData(), &st) != 0 || !S_ISLNK(st.st_mode))
            return true;
        QByteArray link(qsizetype(st.st_size > 0 ? st.st_size : 4096) + 1, '\0');
        const ssize_t n = ::readlink(path.constData(), link.data(), size_t(link.size()));
        if (n < 0 || n >= link.size()) {
            error = n < 0 ? errno : ENAMETOOLONG;
            return false;
        }
        link.truncate(n);
        if (!link.startsWith('/')) {
            const qsizetype slash = path.lastIndexOf('/');
            link.prepend(slash >= 0 ? path.left(slash + 1) : QByteArray());
        }
        path = link;
    }
    error = ELOOP;
    return false;
}

} // namespace

bool OutputFile::isWrittenInPlace(const QString &path)
{
    if (path == QStringLiteral("-"))
        return true;
    struct stat st {};
    // stat, not lstat: a symlink to a device is a device.
    if (::stat(fileNameBytes(path).constData(), &st) != 0)
        return false;
    return !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
}

OutputFile::OutputFile(const QString &path) : target_(fileNameBytes(path)), stdout_(path == QStringLiteral("-")) {}

OutputFile::~OutputFile() { discard(); }

bool OutputFile::fail(int error)
{
    error_ = systemErrorText(error);
    return false;
}

bool OutputFile::open()
{
    if (stdout_) {
        std::fflush(stdout);
        inPlace_ = true;
        device_ = std::make_unique<Device>(STDOUT_FILENO, false);
        return true;
    }
    int error = 0;
    if (!resolveLinks(target_, error))
        return fail(error);
    struct stat st {};
    const bool exists = ::stat(target_.constData(), &st) == 0;
    if (!exists && errno != ENOENT)
        return fail(errno);
    if (exists && S_ISDIR(st.st_mode))
        return fail(EISDIR);
    if (exists && !S_ISREG(st.st_mode)) {
        inPlace_ = true;
        const int fd = ::open(target_.constData(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        if (fd < 0)
            return fail(errno);
        device_ = std::make_unique<Device>(fd, true);
        return true;
    }
    // A file the user may not write is not replaced behind their back.
    if (exists && ::access(target_.constData(), W_OK) != 0)
        return fail(errno);
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary_ = target_ + '.' + QByteArray::number(QRandomGenerator::global()->generate(), 36);
        // 0666 less the umask, as a new file gets.
        fd = ::open(temporary_.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) {
            const int e = errno;
            temporary_.clear();
            return fail(e);
        }
    }
    if (fd < 0) {
        temporary_.clear();
        return fail(EEXIST);
    }
    device_ = std::make_unique<Device>(fd, true);
    if (exists) {
        // The owner first: changing it clears the set-id bits that the mode then restores.
        // Only root may give a file away; anyone else keeps at least its group where a member.
        if (::fchown(fd, st.st_uid, st.st_gid) != 0)
            (void)!::fchown(fd, static_cast<uid_t>(-1), st.st_gid);
        if (::fchmod(fd, st.st_mode & 07777) != 0) {
            const int e = errno;
            discard();
            return fail(e);
        }
    }
    return true;
}

QIODevice *OutputFile::device() { return device_.get(); }

bool OutputFile::commit()
{
    if (!device_)
        return error_.isEmpty() ? fail(EBADF) : false;
    Device &d = *device_;
    if (!inPlace_ && !d.error() && ::fsync(d.fd()) != 0)
        d.noteError(errno);
    if (!d.release() || d.error()) {
        const int e = d.error();
        discard();
        return fail(e);
    }
    if (!inPlace_) {
        if (::rename(temporary_.constData(), target_.constData()) != 0) {
            const int e = errno;
            discard();
            return fail(e);
        }
        temporary_.clear();
    }
    device_.reset();
    return true;
}

void OutputFile::discard()
{
    device_.reset();
    if (!temporary_.isEmpty()) {
        ::unlink(temporary_.constData());
        temporary_.clear();
    }
}

void OutputFile::cancelWriting() { discard(); }

QString OutputFile::errorString() const
{
    if (!error_.isEmpty())
        return error_;
    if (device_ && device_->error())
        return systemErrorText(device_->error());
    return QString();
}

bool writeOutputBytes(const QString &path, const QByteArray &bytes, QString *error)
{
    OutputFile file(path);
    const bool ok = file.open() && file.device()->write(bytes) == bytes.size() && file.commit();
    if (!ok) {
        if (error)
            *error = file.errorString();
        file.cancelWriting();
    }
    return ok;
}

void writeOutput(const QString &path, const QByteArray &bytes)
{
    QString error;
    if (!writeOutputBytes(path, bytes, &error))
        throw HankoError(QStringLiteral("ファイルを書き込めません: %1\n%2").arg(displayFileName(path), error));
}

} // namespace hanko
