/*
 * Sets up the process for a fuzz target and hands it scratch files and split text.
 * LLVMFuzzerInitialize has to run before scratchDir or writeScratch, since both dereference the
 * folder it makes.
 */
#include "fuzz_support.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <cstdlib>

namespace {

QTemporaryDir *scratch = nullptr;

void quiet(QtMsgType, const QMessageLogContext &, const QString &) {}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    // Qt reads this when the QGuiApplication below is built, so it must be set first; offscreen
    // needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    scratch = new QTemporaryDir(QDir::tempPath() + QStringLiteral("/hanko-fuzz-XXXXXX"));
    qputenv("HANKO_DATA_DIR", scratch->path().toLocal8Bit());
    // Readers warn about every malformed input; the fuzzer's output is what matters.
    qInstallMessageHandler(quiet);
    new QGuiApplication(*argc, *argv);
    return 0;
}

namespace fuzz {

QString scratchDir() { return scratch->path(); }

QString writeScratch(const QByteArray &content, const QString &name)
{
    const QString path = scratch->filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        std::abort();
    f.write(content);
    return path;
}

QStringList lines(const QByteArray &input, int maxLines)
{
    QStringList out;
    QList<QByteArray> pieces = input.split('\n');
    // Splitting empty input gives one empty piece, which the size test keeps: "" yields one empty
    // line, while "a\n" yields just "a".
    if (pieces.size() > 1 && pieces.last().isEmpty())
        pieces.removeLast();
    for (const QByteArray &l : pieces) {
        if (out.size() == maxLines)
            break;
        out.append(QString::fromUtf8(l));
    }
    return out;
}

} // namespace fuzz
