/*
 * Carries file names between raw bytes and QString without loss, and opens, checks and describes
 * files by those names. Names made wholly of valid UTF-8 go through Qt's own conversions; the
 * others hold a lone low surrogate for each byte that did not decode, and are turned back into
 * bytes for the system calls. Both directions must agree on which code units stand for bytes, so
 * the tests for them are shared here.
 */
#include "base/native_name.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace hanko {

namespace {

// A kept byte is at least 0x80, so the sum lies in U+DC80 to U+DCFF: 0xE9 becomes U+DCE9.
constexpr char16_t kKeptByteBase = 0xDC00;

bool isKeptByte(const QString &s, qsizetype i)
{
    const char16_t c = s[i].unicode();
    if (c < 0xDC80 || c > 0xDCFF)
        return false;
    // A low surrogate after a high one is half of a real character.
    return i == 0 || !QChar::isHighSurrogate(s[i - 1].unicode());
}

// The length of the valid UTF-8 sequence at p (at most n bytes), 0 if none.
int validSequence(const unsigned char *p, qsizetype n)
{
    const unsigned char b = p[0];
    if (b < 0x80)
        return 1;
    int length = 0;
    char32_t min = 0, cp = 0;
    if ((b & 0xE0) == 0xC0) {
        length = 2, min = 0x80, cp = b & 0x1F;
    } else if ((b & 0xF0) == 0xE0) {
        length = 3, min = 0x800, cp = b & 0x0F;
    } else if ((b & 0xF8) == 0xF0) {
        length = 4, min = 0x10000, cp = b & 0x07;
    } else {
        return 0;
    }
    if (n < length)
        return 0;
    for (int k = 1; k < length; ++k) {
        if ((p[k] & 0xC0) != 0x80)
            return 0;
        cp = cp << 6 | (p[k] & 0x3F);
    }
    // Overlong forms are refused: C0 AF would give 0x2F, below the minimum 0x80. Encoded
    // surrogates are refused too: ED B3 A9 would give U+DCE9, which would later turn back into the
    // single byte E9 and name another file.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return length;
}

} // namespace

QString fileNameFromBytes(const QByteArray &bytes)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.constData());
    const qsizetype n = bytes.size();
    bool valid = true;
    for (qsizetype i = 0; i < n && valid;) {
        const int length = validSequence(p + i, n - i);
        // A length of 0 does not advance i, but it clears valid, which ends the loop.
        valid = length > 0;
        i += length;
    }
    if (valid)
        return QFile::decodeName(bytes);
    QString name;
    // The bytes 61 E9 62 become a, U+DCE9, b: E9 asks for three bytes and only two are left, so it
    // is kept alone and reading resumes at the next byte.
    for (qsizetype i = 0; i < n;) {
        const int length = validSequence(p + i, n - i);
        if (length > 0) {
            name += QString::fromUtf8(bytes.constData() + i, length);
            i += length;
        } else {
            name += QChar(char16_t(kKeptByteBase + p[i]));
            ++i;
        }
    }
    return name;
}

bool hasKeptBytes(const QString &name)
{
    for (qsizetype i = 0; i < name.size(); ++i)
        if (isKeptByte(name, i))
            return true;
    return false;
}

QByteArray fileNameBytes(const QString &name)
{
    if (!hasKeptBytes(name))
        return QFile::encodeName(name);
    QByteArray bytes;
    qsizetype run = 0;
    // Runs of ordinary text are converted whole, so that surrogate pairs stay together. The extra
    // pass at i == size writes the last run: for a, U+DCE9, b it adds b after the bytes 61 E9.
    for (qsizetype i = 0; i <= name.size(); ++i) {
        if (i < name.size() && !isKeptByte(name, i))
            continue;
        bytes += QStringView(name).mid(run, i - run).toUtf8();
        if (i < name.size())
            bytes += char(name[i].unicode() - kKeptByteBase);
        run = i + 1;
    }
    return bytes;
}

QString displayFileName(const QString &name)
{
    if (!hasKeptBytes(name))
        return name;
    QString shown = name;
    for (qsizetype i = 0; i < shown.size(); ++i)
        if (isKeptByte(name, i))
            shown[i] = QChar(QChar::ReplacementCharacter);
    return shown;
}

bool openByBytes(QFile &file, const QString &name)
{
    if (!hasKeptBytes(name)) {
        file.setFileName(name);
        return file.open(QIODevice::ReadOnly);
    }
    const int fd = ::open(fileNameBytes(name).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // On success the QFile owns the descriptor and closes it; on failure it is closed here.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    return true;
}

InputFileCheck checkInputFile(const QString &name)
{
    InputFileCheck check;
    struct stat st {};
    // Looks at the type without opening the file, since opening a pipe for reading could wait for
    // a writer. stat follows symbolic links, so a link counts as its target.
    if (::stat(fileNameBytes(name).constData(), &st) != 0) {
        // Saved at once, because later calls may change errno.
        const int error = errno;
        check.problem = error == ENOENT ? QStringLiteral("ファイルが見つかりません")
                                        : QStringLiteral("ファイルを開けません（%1）").arg(systemErrorText(error));
    } else if (S_ISDIR(st.st_mode)) {
        check.problem = QStringLiteral("フォルダです。ファイルを指定してください");
    } else if (!S_ISREG(st.st_mode)) {
        check.problem = QStringLiteral("通常のファイルではありません（デバイスやパイプは読み込めません）");
    } else if (::access(fileNameBytes(name).constData(), R_OK) != 0) {
        check.problem = QStringLiteral("ファイルを開けません（%1）").arg(systemErrorText(errno));
    } else {
        check.regular = true;
    }
    return check;
}

QString systemErrorText(int error)
{
    switch (error) {
    case ENOSPC:
        return QStringLiteral("ディスクに空きがありません");
    case EDQUOT:
        return QStringLiteral("ディスクの使用量の上限に達しました");
    case EACCES:
    case EPERM:
        return QStringLiteral("アクセスする権限がありません");
    case ELOOP:
        return QStringLiteral("シンボリックリンクが循環しています");
    case EISDIR:
        return QStringLiteral("フォルダです。ファイル名を指定してください");
    case ENOENT:
        return QStringLiteral("ファイルまたはフォルダがありません");
    case ENOTDIR:
        return QStringLiteral("途中の名前がフォルダではありません");
    case EROFS:
        return QStringLiteral("読み取り専用の場所です");
    case EPIPE:
        return QStringLiteral("読み出し側が先に終了しました（パイプが切れました）");
    case ENAMETOOLONG:
        return QStringLiteral("ファイル名が長すぎます");
    case EIO:
        return QStringLiteral("入出力エラーです");
    default:
        // strerror answers in the locale's encoding, hence the local decoding.
        return QString::fromLocal8Bit(std::strerror(error));
    }
}

} // namespace hanko
