#include <gtest/gtest.h>

#include "qt_print.h"

#include <QDir>
#include <QFile>
#include <atomic>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <thread>
#include <unistd.h>

#include "document/output_file.h"
#include "shop/order_page.h"
#include "sources/design_file.h"
#include "test_support.h"

using namespace hanko;

namespace {

// Drains a FIFO from before the writer opens it until the writer is done.
class FifoReader {
public:
    explicit FifoReader(const QString &path)
    {
        fd_ = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK);
        thread_ = std::thread([this] { run(); });
    }
    ~FifoReader() { finish(); }
    QByteArray finish()
    {
        done_ = true;
        if (thread_.joinable())
            thread_.join();
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
        return bytes_;
    }

private:
    void run()
    {
        char buf[65536];
        for (;;) {
            const bool last = done_;
            pollfd p{fd_, POLLIN, 0};
            ::poll(&p, 1, 20);
            ssize_t n;
            while ((n = ::read(fd_, buf, sizeof buf)) > 0)
                bytes_.append(buf, n);
            if (last)
                return;
        }
    }
    int fd_ = -1;
    std::atomic<bool> done_{false};
    QByteArray bytes_;
    std::thread thread_;
};

QString path(const QString &name) { return QDir(test::dataDir()).filePath(name); }

QString designFile()
{
    const QString p = path(QStringLiteral("design.png"));
    QFile::remove(p);
    EXPECT_TRUE(QFile::copy(QStringLiteral(HANKO_TEST_DATA "/suzuki-13.5.png"), p));
    return p;
}

struct Command {
    const char *name;
    QStringList before; // the arguments before "-o TARGET"
    QStringList after;
    bool deterministic; // a PDF carries its creation time
};

std::vector<Command> commands(const QString &design)
{
    const QString picture = QStringLiteral(HANKO_TEST_DATA "/suzuki-13.5.png");
    return {
        {"nc", {QStringLiteral("nc"), design}, {}, true},
        {"preview", {QStringLiteral("preview"), design}, {}, true},
        {"edit", {QStringLiteral("edit"), design}, {QStringLiteral("pen:2:60,200;160,200")}, true},
        {"import", {QStringLiteral("import"), picture}, {QStringLiteral("--size"), QStringLiteral("13.5")}, true},
        {"print", {QStringLiteral("print"), design}, {}, false},
    };
}

QByteArray runTo(const Command &c, const QString &target, QByteArray *stdoutData = nullptr)
{
    QByteArray err;
    const int status = test::runHanko(c.before + QStringList{QStringLiteral("-o"), target} + c.after, stdoutData, &err);
    EXPECT_EQ(status, 0) << c.name << ": " << err.toStdString();
    return err;
}

QByteArray readAll(const QString &p)
{
    QFile f(p);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void expectSameOutput(const Command &c, const QByteArray &got, const QByteArray &regular, const char *how)
{
    if (c.deterministic) {
        EXPECT_EQ(got, regular) << c.name << " " << how;
    } else {
        EXPECT_TRUE(got.startsWith("%PDF-")) << c.name << " " << how;
        EXPECT_TRUE(got.trimmed().endsWith("%%EOF")) << c.name << " " << how;
        EXPECT_NEAR(double(got.size()), double(regular.size()), 64.0) << c.name << " " << how;
    }
}

mode_t modeOf(const QString &p)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(p).constData(), &st) == 0 ? st.st_mode : 0;
}

} // namespace

TEST(OutputTarget, EveryOutputWritesIntoAFifoAndStandardOutputWithoutReplacingThem)
{
    const QString design = designFile();
    for (const Command &c : commands(design)) {
        SCOPED_TRACE(c.name);
        const QString regular = path(QStringLiteral("regular.out"));
        runTo(c, regular);
        const QByteArray expected = readAll(regular);
        ASSERT_FALSE(expected.isEmpty());

        const QString fifo = path(QStringLiteral("pipe"));
        QFile::remove(fifo);
        ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        FifoReader reader(fifo);
        runTo(c, fifo);
        expectSameOutput(c, reader.finish(), expected, "through a FIFO");
        EXPECT_TRUE(S_ISFIFO(modeOf(fifo))) << "the FIFO was replaced";

        QByteArray stdoutData;
        runTo(c, QStringLiteral("-"), &stdoutData);
        expectSameOutput(c, stdoutData, expected, "to -");
        EXPECT_FALSE(QFileInfo::exists(QDir::current().filePath(QStringLiteral("-"))));
    }
}

TEST(OutputTarget, ADeviceNodeStaysADevice)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "making a device node needs root";
    const QString design = designFile();
    const QString node = path(QStringLiteral("null"));
    ASSERT_EQ(::mknod(QFile::encodeName(node).constData(), S_IFCHR | 0666, makedev(1, 3)), 0);
    // A symlink to the device is the device too.
    const QString link = path(QStringLiteral("null-link"));
    ASSERT_TRUE(QFile::link(node, link));
    for (const Command &c : commands(design)) {
        SCOPED_TRACE(c.name);
        for (const QString &target : {node, link}) {
            runTo(c, target);
            EXPECT_TRUE(S_ISCHR(modeOf(node))) << "the device node was replaced";
        }
        EXPECT_TRUE(S_ISLNK(modeOf(link)));
    }
}

TEST(OutputTarget, TheOrderPageGoesIntoAFifoInThePlaceOfTestHtml)
{
    const QString design = designFile();
    const QString page = orderPagePath();
    ASSERT_EQ(::mkfifo(QFile::encodeName(page).constData(), 0600), 0);
    FifoReader reader(page);
    QByteArray out, err;
    ASSERT_EQ(test::runHanko({QStringLiteral("order"), design, QStringLiteral("--material"), QStringLiteral("kokutan")},
                             &out, &err),
              0)
        << err.toStdString();
    const QByteArray html = reader.finish();
    EXPECT_TRUE(html.contains("<input type=\"hidden\" name=\"txt\" value=\"")) << html.left(200).toStdString();
    EXPECT_TRUE(html.trimmed().endsWith("</HTML>"));
    EXPECT_TRUE(S_ISFIFO(modeOf(page)));
}

TEST(OutputTarget, ARegularFileIsStillReplacedWholeWithItsPermissionsAndLinks)
{
    SealDocument doc;
    test::makeEmpty(doc, QStringLiteral("15"));
    const QString target = path(QStringLiteral("kept.png"));
    QFile old(target);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old contents");
    old.close();
    ASSERT_TRUE(QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    const QString link = path(QStringLiteral("link.png"));
    ASSERT_TRUE(QFile::link(target, link));

    writeImageAtomically(doc.design.bitmap, link); // the window's save and the CLI share this
    EXPECT_TRUE(S_ISLNK(modeOf(link)));
    EXPECT_EQ(QImage(target).convertToFormat(QImage::Format_ARGB32), doc.design.bitmap);
    EXPECT_EQ(QFile::permissions(target) & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther),
              QFile::ReadGroup);

    QString why;
    ASSERT_TRUE(writeOutputBytes(target, "new", &why)) << why.toStdString();
    EXPECT_EQ(readAll(target), QByteArray("new"));
    EXPECT_FALSE(writeOutputBytes(path(QStringLiteral("no-such-folder/x.png")), "x", &why));
    EXPECT_FALSE(why.isEmpty());
}
