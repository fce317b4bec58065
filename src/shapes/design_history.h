#pragma once
#include <QObject>
#include <QUndoStack>
#include <functional>

#include "document/seal_document.h"

namespace hanko {

// The editor's history of the design: one step per user action (a stroke, a
// fill, a whole floating-selection session, a new design), each keeping the
// design before and after it, so undo and redo go as deep as memory allows
// (oldest steps are dropped beyond the budget). The design before an action
// is the one the last step (or the load) left.
class DesignHistory : public QObject {
    Q_OBJECT
public:
    explicit DesignHistory(SealDocument &doc, QObject *parent = nullptr);
    ~DesignHistory() override;

    // After an action on the design bitmap ended (stroke, line, fill, corner,
    // OK, delete): the step from the design the last step left to the bitmap now. An
    // action that changed nothing is no step.
    void recordEdit(const QString &name);
    // A whole design came in or its frame changed: before → the document now,
    // made for the material size index given (before: materialIndex()).
    void recordNewDesign(const QString &name, const SealDesign &before, int indexAfter);

    // A change made to the document without a step (a window that applies a
    // material size by itself): one step from the design the last step left,
    // with the material size index now. False when the design is unchanged.
    bool recordOutsideChange(const QString &name, int indexNow);

    // Undo the last step; with a selection floating, only that unfinished
    // session is cancelled: the design as it was before the lift comes back.
    void undo(bool selectionFloating);
    void redo();
    // Puts back the design the last step left (drops a floating session).
    void restoreCurrent();
    bool canUndo() const { return stack_.canUndo(); }
    bool canRedo() const { return stack_.canRedo(); }
    // Forgets every step; the document as it is now (of that material size
    // index) is where the next starts.
    void clear(int materialIndex);
    // The design as the last step (or the load) left it.
    const QImage &current() const { return current_; }
    // The size item (index into materialItems()) that design is made for.
    int materialIndex() const { return materialIndex_; }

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
    void keepCurrent(int index);
    QImage current_;
    // The whole design current_ belongs to, for a change made without a step.
    SealDesign currentDesign_;
    int materialIndex_ = 0;
    bool trimming_ = false;
};

} // namespace hanko
