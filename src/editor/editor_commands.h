#pragma once

namespace hanko::ui {

// The editor's commands that its other controls (the drawer's buttons) run.
// Named here once, so that a button cannot name a menu item that does not exist.
enum class EditorCommand {
    Open, Save, ImportPicture, Camera, SaveProgram, Print, Quit,
    NameEntry, Material,
    SelectAll, SelectRectangle, SelectPolygon, ClearSelection, Reselect, InvertSelection,
    Move, Stretch, Grow, Thicken, Delete, DuplicateUpright, DuplicateMirrored, Copy, Paste,
    RoundCorner, SquareCorner, FrameStyle,
    Preview, OrderMode, Engrave, CutSimulation, SealCheck,
    PenWidth1, PenWidth2, PenWidth3, PenWidth4, PenWidth5, PenWidth10,
    MoveStep1, MoveStep5, MoveStep20,
};
inline constexpr int kEditorCommandCount = int(EditorCommand::MoveStep20) + 1;

// The objectName of the command's action (the menu item's designer name).
inline const char *commandObjectName(EditorCommand c)
{
    static constexpr const char *names[kEditorCommandCount] = {
        "MenuItem6", "MenuItem7", "MenuItem11", "actionCamera", "MenuItem9", "MenuItem10", "MenuItem3",
        "actionNameEntry", "actionMaterial",
        "MenuItem16", "MenuItem26", "MenuItem27", "MenuItem28", "MenuItem29", "MenuItem30",
        "MenuItem45", "MenuItem46", "MenuItem47", "MenuItem48", "MenuItem56", "MenuItem54", "MenuItem55", "MenuItem58",
        "MenuItem13",
        "MenuItem50", "MenuItem51", "actionFrameStyle",
        "MenuItem14", "actionOrderMode", "MenuItem23", "actionCutSimulation", "actionSealCheck",
        "MenuItem34", "MenuItem35", "MenuItem36", "MenuItem37", "MenuItem38", "MenuItem39",
        "MenuItem41", "MenuItem42", "MenuItem43",
    };
    return names[int(c)];
}

} // namespace hanko::ui
