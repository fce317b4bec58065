#pragma once
#include <QFile>
#include <QSaveFile>
#include <QString>

namespace hanko {

// Where every output of the program goes, from the command line and the windows alike.
// A regular file or a new name is replaced atomically (a temporary file beside it, then a
// rename; permissions kept, symlinks followed), so a failed write leaves the old file.
// "-" is standard output, and an existing device, FIFO or socket is written in place:
// renaming over those would replace the node itself (as root, /dev/null would become a file).
class OutputFile {
public:
    explicit OutputFile(const QString &path);
    OutputFile(const OutputFile &) = delete;
    OutputFile &operator=(const OutputFile &) = delete;

    bool open();
    QIODevice *device();
    // Makes the write final; for a replaced file this is the rename.
    bool commit();
    void cancelWriting();
    QString errorString() const;

    // True when the path names something that is written in place, not replaced.
    static bool isWrittenInPlace(const QString &path);

private:
    QString path_;
    bool inPlace_;
    QSaveFile save_;
    QFile direct_;
};

// The whole of BYTES to PATH as above; false with the reason in *error on failure.
bool writeOutputBytes(const QString &path, const QByteArray &bytes, QString *error);

} // namespace hanko
