#pragma once
#include <QObject>
#include <QUndoStack>
#include <functional>

#include "document/seal_document.h"

namespace hanko {

// The editor's history of the design: every completed edit and every new
// design is a step that keeps the design before and after it, so undo and
// redo go as deep as memory allows (oldest steps are dropped beyond the
// budget). The first undo after an edit restores what the one-level undo
// copy bmp1bak holds, as the tools set it.
class DesignHistory : public QObject {
    Q_OBJECT
public:
    explicit DesignHistory(SealDocument &doc, QObject *parent = nullptr);
    ~DesignHistory() override;

    // After an edit of the design bitmap ended (stroke, line, fill, corner,
    // OK, delete): the step bmp1bak → bmp1. An edit that changed nothing is
    // no step; one that starts from the same design as the step before (a
    // stroke after a corner) extends it.
    void recordEdit(const QString &name);
    // A whole design came in or its frame changed: before → the document now,
    // with the material size index before and after.
    void recordNewDesign(const QString &name, const SealDesign &before, int indexBefore, int indexAfter);

    // Undo; with a selection floating, the lifted ink is first put back into
    // the step so redo can bring it back.
    void undo(bool selectionFloating);
    void redo();
    bool canUndo() const { return stack_.canUndo(); }
    bool canRedo() const { return stack_.canRedo(); }
    void clear();

    QUndoStack &stack() { return stack_; }
    // Bytes the steps hold (images shared between steps are counted once).
    qint64 memoryUse() const;
    qint64 budget = 64ll << 20;

    // Called when undo or redo brings back another material size index.
    std::function<void(int)> restoreMaterialIndex;

signals:
    // Undo or redo changed the document.
    void restored();

private:
    friend class DesignStep;
    void trimToBudget();
    void applyBitmap(const QImage &image);
    void applyDesign(const SealDesign &design, int index);

    SealDocument &doc_;
    QUndoStack stack_;
    bool trimming_ = false;
};

} // namespace hanko
