#pragma once
#include <QObject>
#include <QString>
#include <QStringList>
#include <optional>

#include "document/seal_document.h"
#include "machine/machine_session.h"
#include "nc/laser_settings.h"
#include "nc/nc_settings.h"
#include "shapes/design_history.h"
#include "shapes/editor_session.h"
#include "shop/shop_endpoint.h"
#include "base/settings_store.h"

namespace hanko {

// What every window shares: the design being made, the engraving program
// made from it, the engraver connection, the shop and the settings. The
// window table creates it first and hands it to each window; windows change
// the design through it and learn of changes by its signals.
class Workspace : public QObject {
    Q_OBJECT
public:
    explicit Workspace(QObject *parent = nullptr);
    // The shop given (tests, a shop named on the command line).
    explicit Workspace(const ShopAddresses &shop, QObject *parent = nullptr);
    ~Workspace() override;

    SealDocument &document() { return doc_; }
    const SealDocument &document() const { return doc_; }
    // Undo and redo of the design.
    DesignHistory &history() { return history_; }
    // The editing commands on the design: the tools, the floating selection,
    // opening a file; the editor window drives it.
    EditorSession &editorSession() { return editor_; }

    // The material size item chosen for the design, as an index of materialItems().
    int materialIndex() const { return materialIndex_; }
    QString materialItem() const;
    void setMaterialIndex(int index);

    // Whether a selection floats (the editor's transform controls are out):
    // the impression then shows it.
    bool transformMode() const { return editor_.floating(); }

    // Start-up: the design saved at the last exit ("morivel.png"), else an
    // empty design of the chosen size. Returns a message for the user when
    // the saved file is not a design.
    std::optional<QString> loadStartupDesign();
    // Exit: saves the design for the next start. Throws HankoError.
    void saveForNextStart();
    // Whether a design is the one last written to a design file or the
    // autosave (or read from one, or made at start-up): quitting loses nothing.
    bool isSaved(const QImage &design) const { return design == savedDesign_ || isKeptForNextStart(design); }
    // Whether the next start finds this design (the autosave holds it).
    bool isKeptForNextStart(const QImage &design) const { return design == nextStartDesign_; }
    // The design was written to a file.
    void designWritten(const QImage &design) { savedDesign_ = design; }

    enum class OpenResult { Opened, Unreadable, NotADesign };
    // Opens a design file into the document (one step of the history, after
    // the floating selection's, if one floats).
    OpenResult openDesign(const QString &path);

    // A two-colour picture of the design's side (green = design) becomes the
    // design; the material and frame stay. Throws HankoError when its side is
    // not the design's (the material changed since it was cut out).
    void takeImportedDesign(const QImage &picture);

    // Renders the impression of the design as it is now (with the floating
    // selection in transform mode) and keeps it for impressionShown().
    const QImage &renderImpression();
    // The impression last rendered, margin and all.
    const QImage &impressionShown() const { return impression_; }
    // The impression as its file holds it (rendered first).
    QImage impression();

    // The engraving program last made, one line an entry, and what made it.
    const QStringList &program() const { return program_; }
    const NcSettings &programSettings() const { return programSettings_; }
    // Makes the program of the design and writes "tyokokudata.nc"; returns
    // that file's path. Throws HankoError (nothing changes then).
    QString makeProgram(const NcSettings &settings);
    // The same for a diode laser: the laser program of the design, written as
    // tyokokudata.nc and in force with the settings given for its record.
    QString makeLaserProgram(const LaserSettings &laser, const NcSettings &settings);
    // Writes "inzaiset.nc" unless it exists, and then holds the mounting
    // program as the program. Returns the path when it wrote it. Throws HankoError.
    std::optional<QString> writeMountingProgramOnce();

    MachineSession &machine() { return machine_; }
    ShopEndpoint &shop() { return shop_; }
    SettingsStore &settings() { return settings_; }

    // The names last chosen in the open and save dialogs, offered next time.
    QString lastOpenName, lastSaveName;
    // The material code chosen in the material window, sent with an order
    // (empty: the shop's form offers its own choice).
    QString orderMaterialCode;

    // Holds lines as the engraving program (one made elsewhere).
    void setProgram(const QStringList &lines, const NcSettings &settings);

    // Tells every window that the design changed (after an edit through the
    // document). A change that is no step of the history yet becomes one.
    void designEdited();

signals:
    void designChanged();
    // A whole design came in (start-up, a design file); designChanged follows.
    void designLoaded();
    void materialIndexChanged(int index);
    void programChanged();

private:
    void connectHistory();
    SettingsStore settings_;
    SealDocument doc_;
    DesignHistory history_{doc_};
    EditorSession editor_{doc_, history_};
    bool openingFile_ = false;
    int materialIndex_ = 1;
    QImage savedDesign_;
    QImage nextStartDesign_; // what the autosave holds
    QImage impression_ = makeBitmap(250);
    QStringList program_;
    NcSettings programSettings_;
    MachineSession machine_;
    ShopEndpoint shop_;
};

} // namespace hanko
