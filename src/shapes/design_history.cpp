/*
 * Keeps undo and redo steps for the design, each with the state before and after one action. The
 * record methods compare or pair the document with the state saved by keepCurrent, push a step,
 * then save the new state as the next starting point. Undo and redo go through QUndoStack to the
 * step, which calls back applyBitmap or applyDesign; these change the document, save the state
 * again and emit restored. After each push the memory budget is checked.
 */
#include "shapes/design_history.h"

#include <QSet>

#include "shapes/raster_common.h"

namespace hanko {

// One step of the history. The change has already happened when the step is
// pushed, so its first redo does nothing.
class DesignStep : public QUndoCommand {
public:
    DesignStep(DesignHistory &history, const QString &name, const QImage &before, const QImage &after)
        : QUndoCommand(name), history_(history), whole_(false), before_(before), after_(after)
    {
    }
    DesignStep(DesignHistory &history, const QString &name, const SealDesign &before, const SealDesign &after,
               int indexBefore, int indexAfter)
        : QUndoCommand(name), history_(history), whole_(true), designBefore_(before), designAfter_(after),
          indexBefore_(indexBefore), indexAfter_(indexAfter)
    {
    }
    DesignStep *clone() const
    {
        // The copy starts with pending_ set, so pushing it onto the rebuilt stack does not apply
        // it again.
        auto *c = whole_ ? new DesignStep(history_, text(), designBefore_, designAfter_, indexBefore_, indexAfter_)
                         : new DesignStep(history_, text(), before_, after_);
        return c;
    }

    void undo() override
    {
        if (whole_)
            history_.applyDesign(designBefore_, indexBefore_);
        else
            history_.applyBitmap(before_);
    }
    void redo() override
    {
        // QUndoStack::push calls redo at once; this swallows that first call.
        if (pending_) {
            pending_ = false;
            return;
        }
        if (whole_)
            history_.applyDesign(designAfter_, indexAfter_);
        else
            history_.applyBitmap(after_);
    }
    // Adds the images this step holds that are not counted yet.
    qint64 bytes(QSet<qint64> &counted) const
    {
        qint64 n = 0;
        auto add = [&](const QImage &img) {
            // One edit's after image is the next one's before image with the same cache key, so
            // three edits in a row count four images, not six.
            if (!img.isNull() && !counted.contains(img.cacheKey())) {
                counted.insert(img.cacheKey());
                n += img.sizeInBytes();
            }
        };
        if (whole_) {
            // The planes of both designs are counted in full for each whole-design step, without
            // looking for sharing.
            n += 2 * 3 * qint64(kPlaneSide) * kPlaneSide;
            add(designBefore_.bitmap);
            add(designAfter_.bitmap);
        } else {
            add(before_);
            add(after_);
        }
        return n;
    }

private:
    DesignHistory &history_;
    bool whole_;
    bool pending_ = true;
    // Only the members that match whole_ are filled: two images for an edit, two designs and
    // indexes otherwise.
    QImage before_, after_;
    SealDesign designBefore_, designAfter_;
    int indexBefore_ = 0, indexAfter_ = 0;
};

DesignHistory::DesignHistory(SealDocument &doc, QObject *parent) : QObject(parent), doc_(doc)
{
    keepCurrent(0);
}

DesignHistory::~DesignHistory() = default;

void DesignHistory::keepCurrent(int index)
{
    // The images are shared with the document until it paints again.
    current_ = doc_.design.bitmap;
    currentDesign_ = doc_.design;
    materialIndex_ = index;
}

void DesignHistory::clear(int materialIndex)
{
    stack_.clear();
    keepCurrent(materialIndex);
}

void DesignHistory::recordEdit(const QString &name)
{
    if (current_ == doc_.design.bitmap)
        return;
    stack_.push(new DesignStep(*this, name, current_, doc_.design.bitmap));
    keepCurrent(materialIndex_);
    trimToBudget();
}

void DesignHistory::recordNewDesign(const QString &name, const SealDesign &before, int indexAfter)
{
    // The step copies before and the old index first; before may be currentDesign_ itself, which
    // keepCurrent overwrites.
    stack_.push(new DesignStep(*this, name, before, doc_.design, materialIndex_, indexAfter));
    keepCurrent(indexAfter);
    trimToBudget();
}

bool DesignHistory::recordOutsideChange(const QString &name, int indexNow)
{
    if (current_ == doc_.design.bitmap)
        return false;
    recordNewDesign(name, currentDesign_, indexNow);
    return true;
}

void DesignHistory::undo(bool selectionFloating)
{
    // The unfinished session has no step yet, so the stack position stays as it is.
    if (selectionFloating)
        restoreCurrent();
    else if (stack_.canUndo())
        stack_.undo();
}

void DesignHistory::redo()
{
    if (stack_.canRedo())
        stack_.redo();
}

void DesignHistory::restoreCurrent() { applyBitmap(current_); }

void DesignHistory::applyBitmap(const QImage &image)
{
    doc_.design.bitmap = image;
    // An edit step stores only the bitmap, so the rest of the design has to be read from it again.
    doc_.design.readBitmap();
    raster::blankOverlay(doc_.selection, doc_.design);
    doc_.selection.readOverlay();
    keepCurrent(materialIndex_);
    emit restored();
}

void DesignHistory::applyDesign(const SealDesign &design, int index)
{
    doc_.design = design;
    doc_.clearOverlay();
    keepCurrent(index);
    if (restoreMaterialIndex)
        restoreMaterialIndex(index);
    emit restored();
}

qint64 DesignHistory::memoryUse() const
{
    QSet<qint64> counted;
    qint64 total = 0;
    for (int i = 0; i < stack_.count(); ++i)
        total += static_cast<const DesignStep *>(stack_.command(i))->bytes(counted);
    return total;
}

// Trims only when no step is undone, since pushing the copies back leaves the stack at its end.
void DesignHistory::trimToBudget()
{
    // QUndoStack drops old steps only by count: rebuild it without the oldest.
    if (trimming_ || stack_.index() != stack_.count() || memoryUse() <= budget)
        return;
    trimming_ = true;
    // The stack owns its commands and clear deletes them, so copies are taken first.
    std::vector<DesignStep *> kept;
    for (int i = 0; i < stack_.count(); ++i)
        kept.push_back(static_cast<const DesignStep *>(stack_.command(i))->clone());
    // Down to three quarters of the budget, so the next steps do not rebuild again at once.
    while (kept.size() > 1) {
        // Counted afresh each round, because an image of a dropped step may still be held by the
        // next one. With the default 64 MiB budget, dropping stops at 48 MiB or when one step is
        // left.
        QSet<qint64> counted;
        qint64 total = 0;
        for (const DesignStep *s : kept)
            total += s->bytes(counted);
        if (total <= budget / 4 * 3)
            break;
        delete kept.front();
        kept.erase(kept.begin());
    }
    stack_.clear();
    // Pushing hands each copy over to the stack, oldest first.
    for (DesignStep *s : kept)
        stack_.push(s);
    trimming_ = false;
}

} // namespace hanko
