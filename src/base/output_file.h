#pragma once
#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <memory>

namespace hanko {

// Where every output of the program goes, from the command line and the windows alike.
// A regular file or a new name is replaced atomically (a temporary file beside it, then a
// rename; the old file's mode kept exactly and its owner where the system allows, symlinks
// followed, a link loop refused), so a failed write leaves the old file.
// "-" is standard output, and an existing device, FIFO or socket is written in place:
// renaming over those would replace the node itself (as root, /dev/null would become a file).
// Names are used by their bytes (see native_name.h); errors are said in the user's words.
class OutputFile {
public:
    explicit OutputFile(const QString &path);
    ~OutputFile();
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
    class Device;
    bool fail(int error);
    void discard();

    QByteArray target_; // the bytes of the name, then of the file it resolves to
    bool inPlace_ = false;
    bool stdout_ = false;
    QByteArray temporary_;
    std::unique_ptr<Device> device_;
    QString error_;
};

// The whole of BYTES to PATH as above; false with the reason in *error on failure.
bool writeOutputBytes(const QString &path, const QByteArray &bytes, QString *error);
// The same; a failure throws HankoError "ファイルを書き込めません: PATH" with the reason.
void writeOutput(const QString &path, const QByteArray &bytes);

} // namespace hanko
