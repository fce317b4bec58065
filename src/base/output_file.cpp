#include "base/output_file.h"

#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace hanko {

bool OutputFile::isWrittenInPlace(const QString &path)
{
    if (path == QStringLiteral("-"))
        return true;
    struct stat st {};
    // stat, not lstat: a symlink to a device is a device.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    return !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
}

OutputFile::OutputFile(const QString &path) : path_(path), inPlace_(isWrittenInPlace(path)), save_(path) {}

bool OutputFile::open()
{
    if (!inPlace_)
        return save_.open(QIODevice::WriteOnly);
    if (path_ == QStringLiteral("-")) {
        std::fflush(stdout);
        return direct_.open(STDOUT_FILENO, QIODevice::WriteOnly, QFileDevice::DontCloseHandle);
    }
    direct_.setFileName(path_);
    return direct_.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

QIODevice *OutputFile::device() { return inPlace_ ? static_cast<QIODevice *>(&direct_) : &save_; }

bool OutputFile::commit()
{
    if (!inPlace_)
        return save_.commit();
    const bool flushed = direct_.flush() && direct_.error() == QFileDevice::NoError;
    direct_.close();
    return flushed;
}

void OutputFile::cancelWriting()
{
    if (!inPlace_)
        save_.cancelWriting();
    else
        direct_.close();
}

QString OutputFile::errorString() const { return inPlace_ ? direct_.errorString() : save_.errorString(); }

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

} // namespace hanko
