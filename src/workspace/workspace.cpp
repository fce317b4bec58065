/*
 * Holds the design with what is derived from it, and turns edits into history steps and signals.
 * The history and the editor session work on the same document, and both constructors wire them up
 * the same way. Loading, opening and importing change the document before they emit designLoaded
 * and then designChanged, so listeners read finished data. Engraving and laser programs are built
 * from the design, written to a file and then held together with their settings.
 */
#include "workspace/workspace.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopedValueRollback>

#include "base/hanko_error.h"
#include "document/material_size.h"
#include "nc/laser_program.h"
#include "nc/nc_program.h"
#include "nc/preview.h"
#include "shapes/frames.h"
#include "document/design_file.h"
#include "sources/picture_import.h"

namespace hanko {

Workspace::Workspace(QObject *parent) : QObject(parent) { connectHistory(); }

Workspace::Workspace(const ShopAddresses &shop, QObject *parent) : QObject(parent), shop_(shop) { connectHistory(); }

void Workspace::connectHistory()
{
    history_.clear(materialIndex_);
    // Going through the setter lets the windows hear of a size that the history brings back.
    history_.restoreMaterialIndex = [this](int index) { setMaterialIndex(index); };
    connect(&history_, &DesignHistory::restored, this, &Workspace::designChanged);
    connect(&editor_, &EditorSession::edited, this, &Workspace::designEdited);
}

Workspace::~Workspace() = default;

QString Workspace::materialItem() const { return materialItems().value(materialIndex_); }

void Workspace::setMaterialIndex(int index)
{
    // An unchanged or out-of-range index is ignored without a signal, so callers may pass one on
    // unchecked.
    if (index == materialIndex_ || index < 0 || index >= materialItems().size())
        return;
    materialIndex_ = index;
    emit materialIndexChanged(index);
}

std::optional<QString> Workspace::loadStartupDesign()
{
    const QString path = autosavePath();
    std::optional<QString> problem;
    std::optional<int> index;
    if (QFileInfo::exists(path)) {
        // An empty result means the image is not a design; otherwise it is the material index
        // stored with it.
        index = file_read(doc_, readDesignImage(path).image);
        if (!index) {
            // Start afresh, but keep what the user had: the next exit would write over it.
            const QString aside = QFileInfo(path).dir().filePath(
                QStringLiteral("morivel.damaged-%1.png")
                    .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"))));
            // QFile::rename does not overwrite an existing file. When it fails, the message leaves
            // out the sentence naming the renamed file.
            const bool kept = QFile::rename(path, aside);
            problem = notOurFileMessage() + QStringLiteral("（%1）\n").arg(QDir::toNativeSeparators(path)) +
                      (kept ? QStringLiteral("このファイルは %1 として残し、新しい図案で始めます。")
                                  .arg(QFileInfo(aside).fileName())
                            : QStringLiteral("新しい図案で始めます。"));
        }
    }
    if (index)
        setMaterialIndex(*index);
    else
        buildEmptyDesign(doc_, materialItem());
    // Comes after the material index is settled, so the history starts from the size that belongs
    // to this design.
    history_.clear(materialIndex_);
    savedDesign_ = doc_.design.bitmap;
    // Without an autosave the next start makes this same design again.
    nextStartDesign_ = doc_.design.bitmap;
    emit designLoaded();
    emit designChanged();
    return problem;
}

void Workspace::saveForNextStart()
{
    writeImageAtomically(doc_.design.bitmap, dataFilePath(QStringLiteral("morivel.png")));
    // Reached only when the write did not throw; after a failure the design still counts as
    // unsaved.
    savedDesign_ = doc_.design.bitmap;
    nextStartDesign_ = doc_.design.bitmap;
}

Workspace::OpenResult Workspace::openDesign(const QString &path)
{
    OpenedDesign opened;
    {
        // The windows hear of the file below, once, after it is in.
        const QScopedValueRollback quiet(openingFile_, true);
        // While the flag is up designEdited() returns at once, so opening a file adds no "印材サイズ"
        // step of its own. The flag falls back at the closing brace, even on an exception.
        opened = editor_.open(path);
    }
    if (opened.status == OpenedDesign::Status::Unreadable)
        return OpenResult::Unreadable;
    if (opened.status == OpenedDesign::Status::Opened) {
        setMaterialIndex(opened.materialIndex);
        savedDesign_ = doc_.design.bitmap;
        emit designLoaded();
    }
    // A refused file still re-renders the design.
    emit designChanged();
    return opened.status == OpenedDesign::Status::Opened ? OpenResult::Opened : OpenResult::NotADesign;
}

void Workspace::takeImportedDesign(const QImage &picture)
{
    // Copied first because the next call overwrites the design, and the history step needs the old
    // one.
    const SealDesign before = doc_.design;
    // The qualifier is needed: the member of the same name would hide the free function.
    hanko::takeImportedDesign(doc_, picture);
    // The picture is cut to the design's side: the design keeps its size item.
    history_.recordNewDesign(QStringLiteral("画像から取り込み"), before, history_.materialIndex());
    emit designLoaded();
    emit designChanged();
}

void Workspace::designEdited()
{
    if (openingFile_)
        return;
    // A floating selection is no change yet: it becomes a step at its OK.
    if (!transformMode())
        history_.recordOutsideChange(QStringLiteral("印材サイズ"), materialIndex_);
    emit designChanged();
}

const QImage &Workspace::renderImpression()
{
    // A null pointer means no selection floats, and the design is rendered alone.
    impression_ = hanko::renderImpression(doc_.design, transformMode() ? &doc_.selection.moved : nullptr);
    return impression_;
}

QImage Workspace::impression() { return impressionImage(renderImpression()); }

void Workspace::setProgram(const QStringList &lines, const NcSettings &settings)
{
    program_ = lines;
    programSettings_ = settings;
    emit programChanged();
}

QString Workspace::makeProgram(const NcSettings &settings)
{
    const QString path = dataFilePath(ncProgramFileName());
    QStringList lines = buildNcProgram(doc_.design, settings);
    // The program is the one in force only once its file is written.
    writeNcFile(lines, path);
    setProgram(lines, settings);
    return path;
}

QString Workspace::makeLaserProgram(const LaserSettings &laser, const NcSettings &settings)
{
    const QString path = dataFilePath(ncProgramFileName());
    QStringList lines = buildLaserProgram(doc_.design, laser);
    writeNcFile(lines, path);
    // The laser settings alone shaped the lines; these settings are just kept beside them.
    setProgram(lines, settings);
    return path;
}

std::optional<QString> Workspace::writeMountingProgramOnce()
{
    const QString path = dataFilePath(mountingFileName());
    // An existing file ends the call with the program in force untouched.
    if (QFileInfo::exists(path))
        return std::nullopt;
    const QStringList lines = inzaisetProgram();
    // Passes the current settings back in, so only the lines change.
    setProgram(lines, programSettings_);
    writeNcFile(lines, path);
    return path;
}

} // namespace hanko
