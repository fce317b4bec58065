/*
 * Runs the command-line program, and calls writeOutputBytes() directly, against targets of several
 * kinds: FIFOs, standard output, device nodes, symbolic links, regular files and names that are
 * not UTF-8. The checks look at two sides, the bytes or message that come out and what the target
 * is afterwards according to lstat(). Where the commands are tested as a table, commands()
 * supplies the rows, runTo() runs one of them and expectSameOutput() compares the result with the
 * same command's output to a regular file. A FIFO needs its reader in place before the program
 * runs, because opening a FIFO for writing waits for a reader.
 */
#include <gtest/gtest.h>

#include "qt_print.h"

#include <QDir>
#include <QFile>
#include <atomic>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "base/output_file.h"
#include "shop/order_page.h"
#include "document/design_file.h"
#include "test_support.h"

using namespace hanko;

namespace {

// Drains a FIFO from before the writer opens it until the writer is done.
class FifoReader {
public:
    // The open happens here and not in the thread, so a reader exists as soon as the constructor
    // returns. O_NONBLOCK lets it succeed with no writer yet; a blocking open would wait for a
    // program the test starts only afterwards.
    explicit FifoReader(const QString &path)
    {
        fd_ = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK);
        thread_ = std::thread([this] { run(); });
    }
    ~FifoReader() { finish(); }
    // Call this once the writer has exited. The join comes before bytes_ is read, so the two
    // threads never touch it at the same time. A second call, such as the destructor's, finds no
    // joinable thread and fd_ at -1, and returns the same bytes.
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
            // Sampled before the read on purpose. If done_ was already set here, everything the
            // writer sent is in the pipe and the drain below gets it all. Testing done_ after the
            // drain could lose bytes that arrived between the last read and the flag.
            const bool last = done_;
            // The 20 ms limit makes the loop come back to done_ even when nothing arrives.
            pollfd p{fd_, POLLIN, 0};
            ::poll(&p, 1, 20);
            ssize_t n;
            // A read gives 0 while no writer has the FIFO open and -1 when the pipe is empty but
            // still held. Both end only this drain, not the loop, so a writer that has yet to open
            // the FIFO is not taken for the end of the data.
            while ((n = ::read(fd_, buf, sizeof buf)) > 0)
                bytes_.append(buf, n);
            if (last)
                return;
        }
    }
    int fd_ = -1;
    // Set by the test's thread and read by run(). bytes_ has no such protection: it belongs to the
    // thread until the join.
    std::atomic<bool> done_{false};
    QByteArray bytes_;
    std::thread thread_;
};


// Gives a fresh copy of the sample at the same path each time. The old one is removed first
// because QFile::copy() does not overwrite an existing file.
QString designFile()
{
    const QString p = test::dataPath(QStringLiteral("design.png"));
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

// The target goes between before and after, so edit gets its pen stroke and import its size after
// "-o TARGET". The import row reads the sample picture itself; the others read the given design.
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

// A non-zero exit is recorded but does not stop the test, so the caller's checks on the target
// still run. Pass stdoutData when the target is "-", where the output itself comes back that way.
QByteArray runTo(const Command &c, const QString &target, QByteArray *stdoutData = nullptr)
{
    QByteArray err;
    const int status = test::runHanko(c.before + QStringList{QStringLiteral("-o"), target} + c.after, stdoutData, &err);
    EXPECT_EQ(status, 0) << c.name << ": " << err.toStdString();
    return err;
}

// A file that cannot be opened and an empty one both give an empty array, so a reference read this
// way has to be checked for content before anything is compared with it.
QByteArray readAll(const QString &p)
{
    QFile f(p);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A PDF cannot be compared byte for byte across two runs, so its header, its end marker and its
// length stand in for that. A stream cut short would lose the end marker.
void expectSameOutput(const Command &c, const QByteArray &got, const QByteArray &regular, const char *how)
{
    if (c.deterministic) {
        EXPECT_EQ(got, regular) << c.name << " " << how;
    } else {
        EXPECT_TRUE(got.startsWith("%PDF-")) << c.name << " " << how;
        EXPECT_TRUE(got.trimmed().endsWith("%%EOF")) << c.name << " " << how;
        // The slack is 64 bytes either way: against a regular output of 20000 bytes, 20050 passes
        // and 20100 fails.
        EXPECT_NEAR(double(got.size()), double(regular.size()), 64.0) << c.name << " " << how;
    }
}

// lstat() does not follow links, so a symbolic link reports itself and not its target. A missing
// path gives 0, for which S_ISFIFO, S_ISCHR and S_ISLNK are all false.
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
        const QString regular = test::dataPath(QStringLiteral("regular.out"));
        runTo(c, regular);
        const QByteArray expected = readAll(regular);
        // Without this, a command that wrote nothing anywhere would compare equal to itself.
        ASSERT_FALSE(expected.isEmpty());

        const QString fifo = test::dataPath(QStringLiteral("pipe"));
        // The name is reused for each command, and mkfifo() fails on a name that exists.
        QFile::remove(fifo);
        ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        FifoReader reader(fifo);
        runTo(c, fifo);
        expectSameOutput(c, reader.finish(), expected, "through a FIFO");
        EXPECT_TRUE(S_ISFIFO(modeOf(fifo))) << "the FIFO was replaced";

        QByteArray stdoutData;
        runTo(c, QStringLiteral("-"), &stdoutData);
        expectSameOutput(c, stdoutData, expected, "to -");
        // A file by this name would mean that "-" had been taken as a path.
        EXPECT_FALSE(QFileInfo::exists(QDir::current().filePath(QStringLiteral("-"))));
    }
}

TEST(OutputTarget, ADeviceNodeStaysADevice)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "making a device node needs root";
    const QString design = designFile();
    const QString node = test::dataPath(QStringLiteral("null"));
    // On Linux, character device 1:3 is the null device. It discards what is written, so the
    // checks here are on the exit status and the node's type, not on content.
    ASSERT_EQ(::mknod(QFile::encodeName(node).constData(), S_IFCHR | 0666, makedev(1, 3)), 0);
    // A symlink to the device is the device too.
    const QString link = test::dataPath(QStringLiteral("null-link"));
    ASSERT_TRUE(QFile::link(node, link));
    for (const Command &c : commands(design)) {
        SCOPED_TRACE(c.name);
        // The second pass writes through the link and still checks the node behind it; the link's
        // own type is checked after both.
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
    // The FIFO has to occupy the page's path before the order runs, so that the program finds it
    // there in place of a regular file.
    ASSERT_EQ(::mkfifo(QFile::encodeName(page).constData(), 0600), 0);
    FifoReader reader(page);
    QByteArray out, err;
    ASSERT_EQ(test::runHanko({QStringLiteral("order"), design, QStringLiteral("--material"), QStringLiteral("kokutan")},
                             &out, &err),
              0)
        << err.toStdString();
    const QByteArray html = reader.finish();
    EXPECT_TRUE(html.contains("<input type=\"hidden\" name=\"txt\" value=\"")) << html.left(200).toStdString();
    // The closing tag shows that the page came through to its end, not only its first part.
    EXPECT_TRUE(html.trimmed().endsWith("</HTML>"));
    EXPECT_TRUE(S_ISFIFO(modeOf(page)));
}

TEST(OutputTarget, ARegularFileIsStillReplacedWholeWithItsPermissionsAndLinks)
{
    SealDocument doc;
    test::makeEmpty(doc, QStringLiteral("15"));
    const QString target = test::dataPath(QStringLiteral("kept.png"));
    QFile old(target);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old contents");
    old.close();
    // This is 0640. A newly created file under the common umask 022 would be 0644, readable by
    // others, so the permission check below can tell kept permissions from default ones.
    ASSERT_TRUE(QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    const QString link = test::dataPath(QStringLiteral("link.png"));
    ASSERT_TRUE(QFile::link(target, link));

    writeImageAtomically(doc.design.bitmap, link); // the window's save and the CLI share this
    EXPECT_TRUE(S_ISLNK(modeOf(link)));
    // Reading through the target's own name proves that the write went to the file behind the
    // link. QImage comparison takes the format into account, hence the conversion.
    EXPECT_EQ(QImage(target).convertToFormat(QImage::Format_ARGB32), doc.design.bitmap);
    EXPECT_EQ(QFile::permissions(target) & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther),
              QFile::ReadGroup);

    QString why;
    ASSERT_TRUE(writeOutputBytes(target, "new", &why)) << why.toStdString();
    EXPECT_EQ(readAll(target), QByteArray("new"));
    EXPECT_FALSE(writeOutputBytes(test::dataPath(QStringLiteral("no-such-folder/x.png")), "x", &why));
    EXPECT_FALSE(why.isEmpty());
}

TEST(OutputTarget, AReplacedFileKeepsItsModeExactlyAndItsOwnerWhereTheSystemAllows)
{
    // Root writing over another user's file: the execute bit it could use is
    // not the owner's to gain, and the file stays the owner's.
    const bool root = ::geteuid() == 0;
    const uid_t nobody = 65534;
    // The first five modes give execute to the group or to others but not to the owner. 04755 adds
    // the set-user-ID bit, and 0600 is the plain case.
    for (const mode_t mode : {0677, 0611, 0655, 0607, 0603, 04755, 0600}) {
        // The trace prints the mode in decimal: 0677 appears as 447.
        SCOPED_TRACE(mode);
        const QString target = test::dataPath(QStringLiteral("theirs.nc"));
        // Starts each row from a new file, so the previous row's mode and owner do not carry over.
        QFile::remove(target);
        ASSERT_TRUE(writeOutputBytes(target, "old", nullptr));
        const QByteArray native = QFile::encodeName(target);
        // Giving a file away needs root, so an ordinary user's run checks the mode and contents
        // alone. The chown comes before the chmod because changing the owner can clear the
        // set-user-ID bit, which would spoil the 04755 row.
        if (root) {
            ASSERT_EQ(::chown(native.constData(), nobody, nobody), 0);
        }
        ASSERT_EQ(::chmod(native.constData(), mode), 0);
        QString why;
        ASSERT_TRUE(writeOutputBytes(target, "new", &why)) << why.toStdString();
        struct stat st {};
        ASSERT_EQ(::stat(native.constData(), &st), 0);
        // 07777 keeps the permission bits with set-user-ID, set-group-ID and sticky, and drops the
        // file type.
        EXPECT_EQ(st.st_mode & 07777, mode);
        if (root) {
            EXPECT_EQ(st.st_uid, nobody);
        }
        EXPECT_EQ(readAll(target), QByteArray("new"));
    }
}

TEST(OutputTarget, ALinkLoopIsRefusedAndLeftAsItWas)
{
    const QString a = test::dataPath(QStringLiteral("loop-a.png")), b = test::dataPath(QStringLiteral("loop-b.png"));
    // QFile::link() takes the target first, so a points to b and then b points back to a. Neither
    // ever reaches a file.
    ASSERT_TRUE(QFile::link(b, a));
    ASSERT_TRUE(QFile::link(a, b));
    QString why;
    EXPECT_FALSE(writeOutputBytes(a, "x", &why));
    EXPECT_TRUE(why.contains(QStringLiteral("循環"))) << why.toStdString();
    QByteArray err;
    EXPECT_EQ(test::runHanko({QStringLiteral("preview"), designFile(), QStringLiteral("-o"), a}, nullptr, &err), 1);
    EXPECT_TRUE(QString::fromUtf8(err).contains(QStringLiteral("循環"))) << err.toStdString();
    EXPECT_TRUE(S_ISLNK(modeOf(a)));
    EXPECT_TRUE(S_ISLNK(modeOf(b)));
    // QDir::System is needed for links that lead nowhere to be listed. A count of two also shows
    // that no extra file beginning with "loop-" was left beside them.
    EXPECT_TRUE(QDir(test::dataDir()).entryList({QStringLiteral("loop-*")}, QDir::Files | QDir::System).size() == 2);
}

TEST(OutputTarget, AFailedReadOrWriteSaysWhatIsWrong)
{
    const QString design = designFile();
    const QString folder = test::dataPath(QStringLiteral("a-folder"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString fifo = test::dataPath(QStringLiteral("design-fifo"));
    // Nothing ever writes to this FIFO, so a program that did a blocking open on it as a design
    // would hang instead of failing. /dev/zero is a similar case: reading it never reaches an end.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const struct {
        const char *name;
        QStringList args;
        QString says;
    } rows[] = {
        {"a folder as the design", {"nc", folder}, QStringLiteral("フォルダです")},
        {"a FIFO as the design", {"preview", fifo, "-o", test::dataPath("x.png")}, QStringLiteral("通常のファイルではありません")},
        {"a device as the design", {"nc", "/dev/zero"}, QStringLiteral("通常のファイルではありません")},
        {"a missing design", {"nc", test::dataPath("missing.png")}, QStringLiteral("ファイルが見つかりません")},
        {"a folder as the output", {"preview", design, "-o", folder}, QStringLiteral("フォルダです")},
        {"a full disk, PNG", {"preview", design, "-o", "/dev/full"}, QStringLiteral("ディスクに空きがありません")},
        {"a full disk, PDF", {"print", design, "-o", "/dev/full"}, QStringLiteral("ディスクに空きがありません")},
        {"a full disk, NC", {"nc", design, "-o", "/dev/full"}, QStringLiteral("ディスクに空きがありません")},
        {"a full disk, picture import", {"import", QStringLiteral(HANKO_TEST_DATA "/suzuki-13.5.png"), "--size", "15",
                                        "-o", "/dev/full"},
         QStringLiteral("ディスクに空きがありません")},
    };
    for (const auto &r : rows) {
        QByteArray err;
        EXPECT_EQ(test::runHanko(r.args, nullptr, &err), 1) << r.name;
        const QString said = QString::fromUtf8(err);
        EXPECT_TRUE(said.contains(r.says)) << r.name << ": " << err.toStdString();
        // The reason has to be in the program's own words: neither the PNG library's text nor a
        // generic error may show through.
        EXPECT_FALSE(said.contains(QStringLiteral("libpng"))) << r.name << ": " << err.toStdString();
        EXPECT_FALSE(said.contains(QStringLiteral("Unknown error"))) << r.name << ": " << err.toStdString();
    }
    EXPECT_TRUE(S_ISFIFO(modeOf(fifo)));
}

TEST(OutputTarget, AReaderThatQuitsEarlyIsReportedAsABrokenPipe)
{
    // The program is bigger than the pipe holds, so the writer meets the closed end.
    const QString fifo = test::dataPath(QStringLiteral("short-reader"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // The blocking open waits until the program opens the other end. The thread then takes at most
    // ten bytes and closes, leaving the program to write into a pipe with no reader. The name is
    // captured by value, so the thread has its own copy.
    std::thread reader([native = QFile::encodeName(fifo)] {
        const int fd = ::open(native.constData(), O_RDONLY);
        char head[10];
        if (fd >= 0) {
            (void)!::read(fd, head, sizeof head);
            ::close(fd);
        }
    });
    QByteArray err;
    const int status = test::runHanko({QStringLiteral("nc"), designFile(), QStringLiteral("-o"), fifo}, nullptr, &err);
    reader.join();
    EXPECT_EQ(status, 1) << err.toStdString(); // not killed by the signal
    EXPECT_TRUE(QString::fromUtf8(err).contains(QStringLiteral("パイプ"))) << err.toStdString();
}

TEST(OutputTarget, NamesThatAreNotUtf8AreUsedByTheirBytes)
{
    const QByteArray dir = QFile::encodeName(test::dataDir());
    // 0xFF and 0xFE never occur in valid UTF-8. In these literals the next backslash or the dot
    // ends each hex escape; a following hex digit would be read as part of it.
    const QByteArray design = dir + "/d\xFF\xFE.png", output = dir + "/o\xFF.nc", reference = dir + "/ref.nc";
    ASSERT_TRUE(QFile::copy(QStringLiteral(HANKO_TEST_DATA "/suzuki-13.5.png"), QFile::decodeName(reference) + ".png"));
    // The sample is copied under a plain name and then renamed with the system call, which takes
    // the bytes as they are.
    ASSERT_EQ(::rename((reference + ".png").constData(), design.constData()), 0);
    ASSERT_EQ(test::runHanko({QStringLiteral("nc"), designFile(), QStringLiteral("-o"), QFile::decodeName(reference)}),
              0);
    // QProcess would spell the arguments in UTF-8: these go as bytes.
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    // The child leaves through _exit() if the exec fails, so it never returns into the test run it
    // was forked from. Status 127 then fails the check for 0 in the parent.
    if (pid == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, STDERR_FILENO);
        const QByteArray program = QByteArrayLiteral(HANKO_BINARY);
        ::execl(program.constData(), program.constData(), "nc", design.constData(), "-o", output.constData(),
                static_cast<char *>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    QFile written;
    const int fd = ::open(output.constData(), O_RDONLY);
    ASSERT_GE(fd, 0) << "nothing at the name given";
    // AutoCloseHandle hands the descriptor over to the QFile, which closes it.
    ASSERT_TRUE(written.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle));
    EXPECT_EQ(written.readAll(), readAll(QFile::decodeName(reference)));
}
