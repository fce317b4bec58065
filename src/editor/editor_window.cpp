/*
 * Builds the editor's main window and turns its menus, keys, buttons and gestures into calls on
 * the workspace's shared document, history and editing session. Canvas input goes straight to the
 * session, whose signals come back to update the controls. Actions are registered by object name,
 * and the drawer's buttons reach them through the same names. The build order matters, because
 * later steps look up actions, menus and widgets made by earlier ones. The rest keeps the view
 * fitted, zoomed and centred as sizes change, and settles floating selections and unsaved work
 * before the window is left.
 */
#include "editor/editor_window.h"

#include <QDockWidget>
#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDockWidget>
#include <QGestureEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenuBar>
#include <QNativeGestureEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "base/hanko_error.h"
#include "document/material_size.h"
#include "document/rounding.h"
#include "editor/canvas_widget.h"
#include "editor/drawer.h"
#include "editor/name_panel.h"
#include "editor/nc_settings_panel.h"
#include "editor/transform_panel.h"
#include "shapes/frames.h"
#include "ui_common/design_files.h"
#include "ui_common/dialogs.h"
#include "ui_common/named_widget.h"
#include "ui_common/navigator.h"
#include "ui_common/print_design.h"
#include "workspace/workspace.h"

namespace hanko::ui {

namespace {
QPushButton *button(QWidget *parent, const char *name, const QString &text)
{
    // The object name set here is what lookups such as findChild go by, so changing one can break
    // code elsewhere.
    return named(new QPushButton(text, parent), name);
}
QRadioButton *radio(QWidget *parent, const char *name, const QString &text)
{
    return named(new QRadioButton(text, parent), name);
}
QWidget *panel(QWidget *parent, const char *name) { return named(new QWidget(parent), name); }
} // namespace

// The history and the session belong to the workspace; this window only refers to them. The
// controls are built before the connections, because those need materialList_ to exist.
EditorWindow::EditorWindow(Workspace &workspace, Navigator &navigator)
    : workspace_(workspace), navigator_(navigator), doc_(workspace.document()), history_(workspace.history()),
      session_(workspace.editorSession())
{
    setupWindow(this, "Form2", QStringLiteral("Tesavo"), 981, 579);
    buildControls();
    // A newly loaded design makes the earlier view and anchors meaningless, so both are reset. The
    // change signal below keeps zoom and place unless the size differs.
    connect(&workspace_, &Workspace::designLoaded, this, [this] {
        showOfferedStyle(offeredFrameStyle(doc_.design));
        session_.dropAnchors();
        showWholeDesign();
    });
    connect(&workspace_, &Workspace::designChanged, this, [this] {
        showWholeIfSideChanged();
        canvas_->update();
    });
    // The list and the workspace follow each other. A combo box emits nothing when set to the
    // index it already has, so the exchange stops after one round.
    connect(&workspace_, &Workspace::materialIndexChanged, materialList_, &QComboBox::setCurrentIndex);
    connect(materialList_, &QComboBox::currentIndexChanged, &workspace_, &Workspace::setMaterialIndex);
    connect(&history_, &DesignHistory::restored, this, &EditorWindow::designRestored);
}

EditorWindow::~EditorWindow()
{
    // The workspace's history and session outlive this window's widgets.
    history_.disconnect(this);
    // Qt would cut these connections only in the QObject destructor, when the members used by the
    // slots are already gone. A signal sent while the child widgets are being deleted must not
    // reach them.
    session_.disconnect(this);
    if (checkDock_)
        checkDock_->disconnect(this);
}

void EditorWindow::showOfferedStyle(FrameStyle offered) { session_.setOfferedStyle(offered); }

// Returns null for a name that was never registered. Lookups therefore have to come after the
// matching addAction.
QAction *EditorWindow::action(const QString &name) const
{
    const auto it = actions_.find(name);
    return it == actions_.end() ? nullptr : it->second;
}

// Takes the name from the command table, so action(EditorCommand) and the drawer find exactly this
// action.
QAction *EditorWindow::addAction(QMenu *menu, EditorCommand command, const QString &text,
                                 void (EditorWindow::*slot)(), const QKeySequence &shortcut)
{
    return addAction(menu, commandObjectName(command), text, slot, shortcut);
}

QAction *EditorWindow::action(EditorCommand command) const
{
    return action(QString::fromLatin1(commandObjectName(command)));
}

// Creates, connects and registers an action. With a null slot nothing is connected and the caller
// connects a lambda itself; an empty shortcut is skipped, so callers with several keys set them
// afterwards.
QAction *EditorWindow::addAction(QMenu *menu, const char *name, const QString &text, void (EditorWindow::*slot)(),
                                 const QKeySequence &shortcut)
{
    auto *a = new QAction(text, this);
    a->setObjectName(QString::fromLatin1(name));
    if (!shortcut.isEmpty())
        a->setShortcut(shortcut);
    if (slot)
        connect(a, &QAction::triggered, this, slot);
    // An action has to belong to some widget for its shortcut to work, so one without a menu is
    // added to the window itself.
    if (menu)
        menu->addAction(a);
    else
        QMainWindow::addAction(a); // shortcuts without a menu entry
    // Names must be unique: a second action with the same name would replace the first in lookups.
    actions_[a->objectName()] = a;
    return a;
}

// Creates the controls in the order of their dependencies. The menus come first, because the order
// controls and the drawer rely on their actions. connectTools comes near the end, because it needs
// the canvas, the panels and the tool bars.
void EditorWindow::buildControls()
{
    auto *central = new QWidget(this);
    auto *column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    setCentralWidget(central);

    buildMenus();
    buildToolBars(central);
    column->addWidget(topBar_);

    // The panels are put into the column hidden. A hidden widget takes no room in a layout, so
    // opening one shrinks the canvas frame, and closing it gives the height back.
    namePanel_ = new NamePanel(central);
    namePanel_->hide();
    column->addWidget(namePanel_);

    ncSettingsPanel_ = new NcSettingsPanel(central);
    ncSettingsPanel_->hide();
    column->addWidget(ncSettingsPanel_);
    connect(ncSettingsPanel_, &NcSettingsPanel::makeRequested, this, &EditorWindow::makeProgram);
    connectCutSimulation();
    // The engraving diameter follows the design's material size (the user may
    // still type another): a 15 mm design engraved at 10 would come out 9.3 mm wide.
    auto followMaterial = [this] { ncSettingsPanel_->setMaterialDiameter(workspace_.materialItem()); };
    // Called once directly for the material already set, as no signal will come for that. Later
    // loads and material changes repeat it.
    followMaterial();
    connect(&workspace_, &Workspace::designLoaded, ncSettingsPanel_, followMaterial);
    connect(&workspace_, &Workspace::materialIndexChanged, ncSettingsPanel_, followMaterial);

    canvasFrame_ = panel(central, "Panel1");
    auto *viewport = new QVBoxLayout(canvasFrame_);
    viewport->setContentsMargins(0, 0, 0, 0);
    canvasHolder_ = panel(canvasFrame_, "Panel10");
    viewport->addWidget(canvasHolder_);
    auto *inner = new QVBoxLayout(canvasHolder_);
    inner->setContentsMargins(0, 0, 0, 0);
    canvas_ = new CanvasWidget(doc_, canvasHolder_);
    inner->addWidget(canvas_);
    // The canvas asks through these callbacks whenever it needs to know, so it keeps no copy of
    // the session's state that could fall behind.
    canvas_->transformPanelHidden = [this] { return !session_.floating(); };
    canvas_->previewShown = [this] { return session_.previewShown(); };
    canvas_->renderPreview = [this] { return workspace_.renderImpression(); };
    canvas_->paintToolGuides = [this](QPainter &painter) { session_.paintToolOverlay(painter); };
    // Gestures and size changes of the frame arrive in eventFilter, which handles them for this
    // window.
    canvasFrame_->grabGesture(Qt::PinchGesture);
    canvasFrame_->installEventFilter(this);
    // The stretch factor gives the canvas frame the height that the bars and panels leave over.
    column->addWidget(canvasFrame_, 1);

    transformPanel_ = new TransformPanel(central);
    transformPanel_->hide();
    column->addWidget(transformPanel_);
    column->addWidget(toolRow_);

    bottomBar_ = panel(central, "Panel11");
    auto *bar = new QHBoxLayout(bottomBar_);
    bar->setContentsMargins(4, 2, 4, 2);
    closeButton_ = button(bottomBar_, "Button16", QStringLiteral("閉じる"));
    closeButton_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    orderButton_ = button(bottomBar_, "Button58", QStringLiteral("彫刻申込"));
    orderButton_->hide();
    bar->addWidget(closeButton_, 1);
    bar->addWidget(orderButton_);
    column->addWidget(bottomBar_);

    // Never shown: these lists are driven by code and the commands.
    hiddenLists_ = panel(central, "Panel2");
    hiddenLists_->hide();
    zoomList_ = named(new QComboBox(hiddenLists_), "ComboBox1");
    zoomList_->addItems(zoom_.texts());
    materialList_ = named(new QComboBox(hiddenLists_), "ComboBox2");
    materialList_->addItems(materialItems());
    // Set before the constructor connects the list, so taking over the current material does not
    // write it back to the workspace.
    materialList_->setCurrentIndex(workspace_.materialIndex());
    penWidthList_ = named(new QComboBox(hiddenLists_), "ComboBox4");
    moveAmountList_ = named(new QComboBox(hiddenLists_), "ComboBox5");
    // Widths run from 1 to 10 and steps from 1 to 20, so entry i has index i - 1. The indexes in
    // buildMenus, such as 9 for width 10 and 19 for step 20, depend on this.
    for (int i = 1; i <= 20; ++i) {
        if (i <= 10)
            penWidthList_->addItem(QString::number(i));
        moveAmountList_->addItem(QString::number(i));
    }
    // Width 2 and step 1 are set before the lists are connected, so the session gets no signal for
    // them. They have to match the indexes it starts with.
    penWidthList_->setCurrentIndex(1);
    moveAmountList_->setCurrentIndex(0);
    connect(penWidthList_, &QComboBox::currentIndexChanged, &session_, &EditorSession::setPenWidthIndex);
    connect(moveAmountList_, &QComboBox::currentIndexChanged, &session_, &EditorSession::setMoveAmountIndex);
    // The panel gets the same list from which makeDesignFromName reads the size, so there is only
    // one material choice.
    namePanel_->showSizeList(materialList_);
    connect(namePanel_, &NamePanel::okPressed, this, &EditorWindow::makeDesignFromName);

    buildOrderControls();
    buildCheckControls();
    // The drawer lies over the canvas, under the tool bar.
    drawer_ = new Drawer(
        central, [this](EditorCommand c) { return action(c); }, [this] { return selectionFloating(); });
    // Fetched from the drawer because connectSession's handler writes the offered style on this
    // button.
    frameStyleButton_ = drawer_->button(QStringLiteral("Button38"));
    connect(drawer_, &Drawer::resized, this, &EditorWindow::placeDrawer);
    connectTools();
    // Starts outside transform mode: the actions for a floating selection are hidden, and with
    // them their keys.
    updateTransformMenus(false);
    connect(drawerButton_, &QPushButton::clicked, drawer_, &Drawer::toggle);

    connect(zoomOutButton_, &QPushButton::clicked, this, &EditorWindow::zoomOut);
    connect(zoomInButton_, &QPushButton::clicked, this, &EditorWindow::zoomIn);
    connect(undoButton_, &QPushButton::clicked, this, &EditorWindow::undo);
    connect(closeButton_, &QPushButton::clicked, this, &EditorWindow::finishEditing);
    connect(ctrlLockBox_, &QCheckBox::toggled, &session_, &EditorSession::setCtrlLock);

    // Mouse work bypasses this window: the session handles it and asks for repainting through its
    // own signals.
    connect(canvas_, &CanvasWidget::pressed, &session_, &EditorSession::press);
    connect(canvas_, &CanvasWidget::moved, &session_, &EditorSession::move);
    connect(canvas_, &CanvasWidget::released, &session_, &EditorSession::release);

    // Escape leaves the name panel without making a design.
    auto *escape = addAction(nullptr, "actionEscape", QString(), nullptr, QKeySequence(Qt::Key_Escape));
    // One press undoes one layer, in this order: the drawer, the floating selection (which is
    // committed, not discarded), the name panel, the settings panel.
    connect(escape, &QAction::triggered, this, [this] {
        if (drawer_->isOpen())
            drawer_->close();
        else if (selectionFloating())
            commitSelection();
        else if (namePanelOpen_)
            toggleNamePanel();
        else if (settingsPanelOpen_)
            setSettingsPanelOpen(false);
    });
}

void EditorWindow::buildToolBars(QWidget *central)
{
    topBar_ = panel(central, "ToolBar1");
    auto *top = new QHBoxLayout(topBar_);
    top->setContentsMargins(4, 2, 4, 2);
    ctrlLockBox_ = named(new QCheckBox(QStringLiteral("CtrolキーON"), topBar_), "CheckBox1");
    zoomInButton_ = button(topBar_, "Button74", QStringLiteral("拡大"));
    zoomOutButton_ = button(topBar_, "Button73", QStringLiteral("縮小"));
    undoButton_ = button(topBar_, "Button50", QStringLiteral("取消し"));
    undoButton_->setToolTip(QStringLiteral("取消し (Ctrl+Z)"));
    drawerButton_ = button(topBar_, "SpeedButton1", QStringLiteral("≡ メニュー"));
    // The element type is spelled out because the list mixes check box and button pointers, from
    // which no common type can be deduced.
    for (QWidget *w : std::initializer_list<QWidget *>{ctrlLockBox_, zoomInButton_, zoomOutButton_, undoButton_})
        top->addWidget(w);
    // Pushes the drawer button to the right edge, away from the others.
    top->addStretch();
    top->addWidget(drawerButton_);

    toolRow_ = panel(central, "Panel3");
    auto *tools = new QHBoxLayout(toolRow_);
    tools->setContentsMargins(4, 2, 4, 2);
    scrollTool_ = radio(toolRow_, "RadioButton1", QStringLiteral("スクロール"));
    penTool_ = radio(toolRow_, "RadioButton2", QStringLiteral("ペン"));
    fillTool_ = radio(toolRow_, "RadioButton3", QStringLiteral("塗り"));
    lineTool_ = radio(toolRow_, "RadioButton7", QStringLiteral("直線"));
    polygonSelectTool_ = radio(toolRow_, "RadioButton9", QStringLiteral("選択"));
    rectangleSelectTool_ = radio(toolRow_, "RadioButton10", QStringLiteral("選択3"));
    pointSelectTool_ = radio(toolRow_, "RadioButton19", QStringLiteral("点で選択"));
    roundCornerTool_ = radio(toolRow_, "RadioButton13", QStringLiteral("角丸"));
    squareCornerTool_ = radio(toolRow_, "RadioButton14", QStringLiteral("直角"));
    for (QRadioButton *r : {scrollTool_, penTool_, fillTool_, lineTool_, polygonSelectTool_, rectangleSelectTool_,
                            pointSelectTool_, roundCornerTool_, squareCornerTool_})
        tools->addWidget(r);
    // Their tools can still be chosen by commands. The hidden buttons remain in the exclusive
    // group, so that choosing one of them unchecks the visible button.
    for (QRadioButton *r : {rectangleSelectTool_, pointSelectTool_, roundCornerTool_, squareCornerTool_})
        r->hide();
    tools->addStretch();
    // Done before connectTools connects the buttons, so it only sets the look and does not call
    // chooseTool.
    penTool_->setChecked(true);
}

// Creates the menus and actions, but not the menu bar itself, which showEvent fills. The menus
// appear there in the order in which topMenu is first asked for them.
void EditorWindow::buildMenus()
{
    QMenu *file = topMenu(QStringLiteral("ファイル"));
    openAction_ = addAction(file, EditorCommand::Open, QStringLiteral("開く"), &EditorWindow::openDesign, QKeySequence::Open);
    saveAction_ = addAction(file, EditorCommand::Save, QStringLiteral("保存"), &EditorWindow::saveDesign, QKeySequence::Save);
    // The slot is null because the target is not a method of this window without arguments; the
    // lambda connected next does the work. The same pattern recurs below.
    addAction(file, EditorCommand::ImportPicture, QStringLiteral("画像から取り込み"), nullptr);
    connect(action(EditorCommand::ImportPicture), &QAction::triggered, this, [this] { navigator_.showImport(this); });
    buildNcControls(file);
    addAction(file, EditorCommand::Print, QStringLiteral("印刷"), nullptr, QKeySequence::Print);
    connect(action(EditorCommand::Print), &QAction::triggered, this, [this] {
        // Puts a floating selection into the design, so that it is printed too.
        commitFloatingSelection();
        printDesign(this, workspace_);
    });
    file->addSeparator();
    quitAction_ = addAction(file, EditorCommand::Quit, QStringLiteral("終了"), &EditorWindow::quit, QKeySequence::Quit);

    QMenu *characters = topMenu(QStringLiteral("字入れ"));
    characters->setObjectName(QStringLiteral("MenuItem1"));
    namePanelAction_ = addAction(characters, "MenuItem31", QStringLiteral("字入れ"), &EditorWindow::toggleNamePanel);
    namePanelAction_->setCheckable(true);
    addAction(characters, EditorCommand::NameEntry, QStringLiteral("文字入れ画面"), nullptr);
    connect(action(EditorCommand::NameEntry), &QAction::triggered, this,
            [this] { navigator_.showNameEntry(this); });
    addAction(characters, EditorCommand::Material, QStringLiteral("印材の選択"), nullptr);
    connect(action(EditorCommand::Material), &QAction::triggered, this,
            [this] { navigator_.showMaterial(this); });
    // Has no menu entry here. The action belongs to the window, where the drawer can find it by
    // its command.
    addAction(nullptr, EditorCommand::Camera, QStringLiteral("撮影して取り込み"), nullptr);
    connect(action(EditorCommand::Camera), &QAction::triggered, this, [this] { navigator_.showCamera(this); });

    QMenu *select = topMenu(QStringLiteral("選択"));
    addAction(select, EditorCommand::SelectAll, QStringLiteral("全てを選択"), &EditorWindow::selectAll, QKeySequence::SelectAll);
    addAction(select, EditorCommand::SelectRectangle, QStringLiteral("四角で選択"), nullptr);
    connect(action(EditorCommand::SelectRectangle), &QAction::triggered, this,
            [this] { chooseTool(ToolKind::RectangleSelect); });
    addAction(select, EditorCommand::SelectPolygon, QStringLiteral("直線で選択"), nullptr);
    connect(action(EditorCommand::SelectPolygon), &QAction::triggered, this,
            [this] { chooseTool(ToolKind::PolygonSelect); });
    addAction(select, EditorCommand::ClearSelection, QStringLiteral("選択を解除"), &EditorWindow::commitSelection);
    addAction(select, EditorCommand::Reselect, QStringLiteral("再選択"), &EditorWindow::reselect);
    addAction(select, EditorCommand::InvertSelection, QStringLiteral("選択を反転"), &EditorWindow::invertSelection);

    QMenu *edit = topMenu(QStringLiteral("編集"));
    edit->setObjectName(QStringLiteral("MenuItem2"));
    addAction(edit, EditorCommand::Paste, QStringLiteral("ペースト"), &EditorWindow::pasteFromClipboard, QKeySequence::Paste);
    addAction(edit, EditorCommand::Copy, QStringLiteral("コピー"), &EditorWindow::copyToClipboard, QKeySequence::Copy);
    undoAction_ = addAction(edit, "MenuItem52", QStringLiteral("取消し"), &EditorWindow::undo, QKeySequence::Undo);
    auto *redoAction = addAction(edit, "actionRedo", QStringLiteral("やり直し"), &EditorWindow::redo);
    redoAction->setShortcuts({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)});
    edit->addSeparator();
    QMenu *pen = edit->addMenu(QStringLiteral("ペンの太さ"));
    // The numbers are indexes into penWidthList_, not widths. The menu text is the index plus one,
    // so index 9 reads "10".
    const std::pair<EditorCommand, int> widths[] = {
        {EditorCommand::PenWidth1, 0}, {EditorCommand::PenWidth2, 1}, {EditorCommand::PenWidth3, 2},
        {EditorCommand::PenWidth4, 3}, {EditorCommand::PenWidth5, 4}, {EditorCommand::PenWidth10, 9}};
    for (const auto &[name, index] : widths) {
        QAction *a = addAction(pen, name, QString::number(index + 1), nullptr);
        connect(a, &QAction::triggered, this, [this, index] { setPenWidthIndex(index); });
    }
    QMenu *amount = edit->addMenu(QStringLiteral("移動量"));
    // Indexes again: 4 stands for step 5 and 19 for step 20.
    const std::pair<EditorCommand, int> steps[] = {
        {EditorCommand::MoveStep1, 0}, {EditorCommand::MoveStep5, 4}, {EditorCommand::MoveStep20, 19}};
    for (const auto &[name, index] : steps) {
        QAction *a = addAction(amount, name, QString::number(index + 1), nullptr);
        connect(a, &QAction::triggered, this, [this, index] { setMoveAmountIndex(index); });
    }
    addAction(edit, EditorCommand::Move, QStringLiteral("移動"), nullptr);
    connect(action(EditorCommand::Move), &QAction::triggered, this, [this] { chooseMove(false); });
    addAction(edit, EditorCommand::Stretch, QStringLiteral("拡張"), nullptr);
    connect(action(EditorCommand::Stretch), &QAction::triggered, this, [this] { chooseMove(true); });
    addAction(edit, EditorCommand::Grow, QStringLiteral("拡大・縮小"), &EditorWindow::chooseGrow);
    addAction(edit, EditorCommand::Thicken, QStringLiteral("線を太く・細く"), &EditorWindow::chooseThicken);
    QAction *bend = addAction(edit, "MenuItem49", QStringLiteral("湾曲"), nullptr);
    connect(bend, &QAction::triggered, this, [this] { session_.chooseTransform(TransformChoice::Bend, BendSide::Center); });
    addAction(edit, EditorCommand::RoundCorner, QStringLiteral("角丸"), nullptr);
    connect(action(EditorCommand::RoundCorner), &QAction::triggered, this,
            [this] { chooseTool(ToolKind::RoundCorner); });
    addAction(edit, EditorCommand::SquareCorner, QStringLiteral("直角"), nullptr);
    connect(action(EditorCommand::SquareCorner), &QAction::triggered, this,
            [this] { chooseTool(ToolKind::SquareCorner); });
    QMenu *duplicate = edit->addMenu(QStringLiteral("複製"));
    duplicate->menuAction()->setObjectName(QStringLiteral("MenuItem53"));
    // A submenu brings its own action, which did not go through addAction, so it is registered by
    // hand to be found by name like the others.
    actions_[QStringLiteral("MenuItem53")] = duplicate->menuAction();
    // Actions that make sense only while a selection floats. action() gives null for anything not
    // yet added, which is why Delete joins the list further down, after its creation.
    transformOnlyActions_ = {action(EditorCommand::Move), action(EditorCommand::Stretch), action(EditorCommand::Grow),
                             action(EditorCommand::Thicken), bend, duplicate->menuAction()};
    // The counterpart: hidden while a selection floats. undoAction_ is here while the window's own
    // undo key is among the transform-only actions, so one of the two holds Ctrl+Z at a time. Two
    // active actions with the same key would be ambiguous, and Qt would trigger neither.
    notWhileTransformingActions_ = {action(EditorCommand::Paste), action(EditorCommand::RoundCorner),
                                    action(EditorCommand::SquareCorner), undoAction_};
    addAction(duplicate, EditorCommand::DuplicateUpright, QStringLiteral("正像"), nullptr);
    connect(action(EditorCommand::DuplicateUpright), &QAction::triggered, this, [this] { duplicateSelection(false); });
    addAction(duplicate, EditorCommand::DuplicateMirrored, QStringLiteral("鏡像"), nullptr);
    connect(action(EditorCommand::DuplicateMirrored), &QAction::triggered, this, [this] { duplicateSelection(true); });
    addAction(edit, EditorCommand::Delete, QStringLiteral("削除"), &EditorWindow::deleteSelection, QKeySequence::Delete);
    transformOnlyActions_ << action(EditorCommand::Delete) << action(EditorCommand::Copy);
    edit->addSeparator();
    addAction(edit, EditorCommand::FrameStyle, QStringLiteral("白文/朱文"), &EditorWindow::toggleFrameStyle);

    // The arrows and "ＯＫ" of the transform panel from the keyboard, only
    // while a selection floats; Ctrl or Shift held stretches as on the buttons.
    const std::pair<const char *, Qt::Key> keys[] = {
        {"actionArrowUp", Qt::Key_Up}, {"actionArrowDown", Qt::Key_Down},
        {"actionArrowLeft", Qt::Key_Left}, {"actionArrowRight", Qt::Key_Right}};
    // Must stay in the same order as keys, since the loop pairs them by position.
    const Arrow arrows[] = {Arrow::Up, Arrow::Down, Arrow::Left, Arrow::Right};
    for (int i = 0; i < 4; ++i) {
        QAction *a = addAction(nullptr, keys[i].first, QString(), nullptr);
        const Qt::Key key = keys[i].second;
        // A shortcut matches its modifiers exactly, so the Shift and Ctrl forms must be listed to
        // trigger at all. pressArrow then reads the modifiers itself.
        a->setShortcuts({QKeySequence(key), QKeySequence(Qt::SHIFT | key), QKeySequence(Qt::CTRL | key)});
        const Arrow arrow = arrows[i];
        connect(a, &QAction::triggered, this, [this, arrow] { pressArrow(arrow); });
        transformOnlyActions_ << a;
    }
    QAction *ok = addAction(nullptr, "actionCommit", QString(), &EditorWindow::commitSelection);
    // Return is the main key and Enter the one on the number pad; Qt tells them apart.
    ok->setShortcuts({QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)});
    // Undo stays on Ctrl+Z while its menu item is hidden in transform mode.
    transformOnlyActions_ << ok << addAction(nullptr, "actionUndoKey", QString(), &EditorWindow::undo, QKeySequence::Undo);

    // Called between the edit and view menus, which fixes its place in the menu bar.
    buildEngravingMenu();
    QMenu *view = topMenu(QStringLiteral("表示"));
    previewAction_ = addAction(view, "MenuItem32", QStringLiteral("プレビュー"), &EditorWindow::togglePreview);
    previewAction_->setCheckable(true);
    view->addSeparator();
    addAction(view, "actionZoomIn", QStringLiteral("拡大"), &EditorWindow::zoomIn)
        ->setShortcuts({QKeySequence(Qt::Key_Plus), QKeySequence::ZoomIn});
    addAction(view, "actionZoomOut", QStringLiteral("縮小"), &EditorWindow::zoomOut)
        ->setShortcuts({QKeySequence(Qt::Key_Minus), QKeySequence::ZoomOut});
}

// The drawer is in no layout, because it lies over the canvas, so it is placed by hand whenever it
// or the window changes size. It keeps its own height and takes the full width.
void EditorWindow::placeDrawer()
{
    if (!drawer_->isOpen())
        return;
    // QRect::bottom() is the last row inside: a bar 30 high at 0 ends at 29, so the drawer starts
    // at 30.
    const int top = topBar_->geometry().bottom() + 1;
    drawer_->setGeometry(0, top, centralWidget()->width(), drawer_->height());
    drawer_->raise();
}

// Centres the square design in its holder and never gives a negative place. A 400 pixel side at
// zoom 1.5 is 600 wide: in a holder of 980 by 500 it lands at x 190, while the height would give
// -50 and becomes 0.
void EditorWindow::centreCanvas()
{
    const double z = canvas_->scale();
    const double side = doc_.design.bitmap.width() * z;
    canvas_->setPosition(QPointF(std::max(0.0, (canvasHolder_->width() - side) / 2),
                                   std::max(0.0, (canvasHolder_->height() - side) / 2)));
}

// Resets the view: fitted zoom, centred design, offered style taken from the bitmap.
void EditorWindow::showWholeDesign()
{
    showOfferedStyle(offeredFrameStyle(doc_.design));
    fitToWindow();
    selectZoom(0);
    // selectZoom does nothing when the fitted entry is already chosen, so the scale is set here in
    // any case. centreCanvas uses it and has to come after.
    canvas_->setScale(zoom_.current());
    centreCanvas();
    // Remembered so that showWholeIfSideChanged can notice a design of another size.
    shownSide_ = doc_.design.bitmap.width();
}

void EditorWindow::fitToWindow()
{
    // A null image has width 0; the lower limit of 1 prevents a division by zero.
    const int side = std::max(doc_.design.bitmap.width(), 1);
    // The smaller of frame height and window width decides, so that the whole square fits. With a
    // frame 450 high, a window 981 wide and a side of 300, the fit is 1.5.
    const double fit = canvasFrame_->height() < width() ? double(canvasFrame_->height()) / side : double(width()) / side;
    zoom_.setFit(fit);
    // Entry 0 of the zoom list is the fitted zoom, so its text changes with the window.
    zoomList_->setItemText(0, zoom_.text(0));
    canvas_->setScale(fit);
}

void EditorWindow::resizeEvent(QResizeEvent *e)
{
    QMainWindow::resizeEvent(e);
    // The layout has to settle before the viewport's height is known.
    centralWidget()->layout()->activate();
    fitToWindow();
    // Only the fitted view is centred again; at another zoom the canvas keeps its position.
    if (zoom_.index() == 0)
        centreCanvas();
    placeDrawer();
}

void EditorWindow::changeEvent(QEvent *e)
{
    QMainWindow::changeEvent(e);
    // Each time the window becomes active the whole design is shown again, so a zoom chosen
    // earlier does not survive a visit to another window.
    if (e->type() == QEvent::ActivationChange && isActiveWindow())
        showWholeDesign();
}

// Returns the menu with this title and creates it on the first request. The engraving and ordering
// code share one menu this way, so the titles must match exactly. A menu first requested after the
// window has been shown would not reach the menu bar, which is filled once.
QMenu *EditorWindow::topMenu(const QString &title)
{
    for (QMenu *m : menus_)
        if (m->title() == title)
            return m;
    menus_ << new QMenu(title, this);
    return menus_.back();
}

void EditorWindow::showEvent(QShowEvent *e)
{
    // The menu bar is made when first needed: under the Fusion style making
    // it loads every picture format plugin, which the start need not wait for.
    if (!menuBarBuilt_) {
        menuBarBuilt_ = true;
        for (QMenu *m : std::as_const(menus_))
            menuBar()->addMenu(m);
    }
    QMainWindow::showEvent(e);
    // Coming back from another window, the editor shows its tools unless a
    // panel of its own stands in their place.
    if (!namePanelOpen_ && !session_.floating()) {
        toolRow_->show();
        bottomBar_->show();
    }
    // Size changes are ignored while the window is hidden, so they are caught up with here.
    showWholeIfSideChanged();
}

// Does nothing while the window is hidden, where sizes say little, and nothing until
// showWholeDesign has recorded a side.
void EditorWindow::showWholeIfSideChanged()
{
    // A design of another size (an undone size, a size applied elsewhere) is
    // shown whole again; the zoom and place chosen for the old one mean nothing.
    if (isVisible() && shownSide_ > 0 && doc_.design.bitmap.width() != shownSide_)
        showWholeDesign();
}

// Changes the scale while the design point in the middle of the frame stays where it is. In a
// frame 1000 wide, going from zoom 1 to 2 moves a canvas from x 200 to (200 - 500) * 2 + 500 =
// -100; design pixel 300 is at 500 before and after.
void EditorWindow::applyZoom()
{
    // The old scale and place are read before setScale, as the new position is worked out from
    // both.
    const double s = canvas_->scale();
    const QPointF old = canvas_->position();
    const double z = zoom_.current();
    const double w = canvasFrame_->width(), h = canvasFrame_->height();
    canvas_->setScale(z);
    canvas_->setPosition(QPointF((old.x() - w / 2) * z / s + w / 2, (old.y() - h / 2) * z / s + h / 2));
}

// The one way to change the zoom step, keeping zoom_, the hidden list and the canvas together.
// Choosing the current step again does nothing, so a caller that also wants the place reset must
// centre the canvas itself.
void EditorWindow::selectZoom(int index)
{
    if (index == zoom_.index())
        return;
    zoom_.setIndex(index);
    zoomList_->setCurrentIndex(zoom_.index());
    applyZoom();
}

void EditorWindow::selectPen() { chooseTool(ToolKind::Pen); }

// Zooming by button or wheel always ends with the pen selected. A pinch works only with the scroll
// tool and leaves it chosen.
void EditorWindow::zoomOut()
{
    selectZoom(zoom_.afterZoomOut());
    selectPen();
}

void EditorWindow::zoomIn()
{
    selectZoom(zoom_.afterZoomIn());
    selectPen();
}

void EditorWindow::wheelEvent(QWheelEvent *e)
{
    const int delta = e->angleDelta().y();
    // A purely horizontal scroll has no vertical part; it must not count as a zoom step or change
    // the tool.
    if (delta == 0)
        return;
    selectZoom(zoom_.afterWheel(delta));
    selectPen();
    e->accept();
}

// The distance is relative, 100 being the spread at the start of the pinch. begin marks a new
// pinch, so that steps are not counted from the previous one.
void EditorWindow::pinchZoom(int distance, bool begin)
{
    if (session_.tool() != ToolKind::Scroll)
        return;
    const int index = zoom_.pinch(distance, begin);
    // A negative result means that no zoom step is to be chosen for this movement.
    if (index >= 0)
        selectZoom(index);
}

// Watches canvasFrame_ for size changes and for pinches, which arrive either as Qt gestures or as
// native ones from a touchpad. Both end in pinchZoom with the same scale of distances.
bool EditorWindow::eventFilter(QObject *watched, QEvent *e)
{
    // Panels coming and going change the viewport: the fitted view follows.
    if (watched == canvasFrame_ && e->type() == QEvent::Resize && zoom_.index() == 0) {
        // The fit has to be worked out first, since centring depends on the new scale.
        fitToWindow();
        centreCanvas();
    }
    if (watched == canvasFrame_) {
        if (e->type() == QEvent::Gesture) {
            auto *ge = static_cast<QGestureEvent *>(e);
            if (auto *pinch = static_cast<QPinchGesture *>(ge->gesture(Qt::PinchGesture))) {
                // The platform gives a scale; the pinch steps want a finger distance.
                pinchZoom(roundToInt(100 * pinch->totalScaleFactor()), pinch->state() == Qt::GestureStarted);
                // Only a pinch is swallowed; another gesture goes on to the base class.
                return true;
            }
        } else if (e->type() == QEvent::NativeGesture) {
            // A native zoom reports a small change per event, not a total, so the changes are
            // multiplied up from 100. Two events of 0.05 give 105 and then 110.25. Keeping the
            // fraction stops rounding errors from adding up.
            auto *ne = static_cast<QNativeGestureEvent *>(e);
            if (ne->gestureType() == Qt::BeginNativeGesture) {
                nativePinch_ = 100;
                pinchZoom(100, true);
            } else if (ne->gestureType() == Qt::ZoomNativeGesture) {
                nativePinch_ *= 1 + ne->value();
                pinchZoom(roundToInt(nativePinch_), false);
            }
            // Every native gesture on the frame ends here, including the kinds not handled above.
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, e);
}

void EditorWindow::openDesign()
{
    // Committed before the dialog opens, so the selection is in the design even if the user then
    // cancels.
    commitFloatingSelection();
    openDesignWithDialog(this, workspace_);
}

void EditorWindow::saveDesign()
{
    commitFloatingSelection();
    saveImageWithDialog(this, workspace_, [this] { return doc_.design.bitmap; });
}

// before must be a copy taken ahead of the change; it is what going back restores. The current
// material index goes along with it.
void EditorWindow::recordNewDesign(const QString &name, const SealDesign &before)
{
    session_.recordNewDesign(name, before, workspace_.materialIndex());
}

// On an error the message is shown and the view stays as it was. Otherwise the drawing tools
// return, and the design is fitted again, as its side may have changed.
void EditorWindow::applyMaterialSize()
{
    try {
        const auto message = session_.applyMaterialSize(materialList_->currentText());
        // The message is optional; without one the size is applied silently.
        if (message)
            inform(this, *message);
    } catch (const HankoError &e) {
        fail(this, e.message());
        return;
    }
    showDrawingTools();
    showWholeDesign();
}

void EditorWindow::toggleFrameStyle()
{
    drawer_->close();
    session_.toggleFrameStyle();
}

// The close button steps back one level at a time. From order mode it goes to the guide without
// placing an order, from the preview it returns to drawing, and from drawing it commits the
// selection and goes to the guide.
void EditorWindow::finishEditing()
{
    drawer_->close();
    if (mode_ == Mode::Order) {
        setMode(Mode::Drawing);
        session_.setPreviewShown(false);
        navigator_.showGuide(this);
    } else if (session_.previewShown()) {
        session_.setPreviewShown(false);
        // The session has just been told directly, so both menu items are unchecked by hand.
        previewFittedAction_->setChecked(false);
        previewAction_->setChecked(false);
        canvas_->update();
    } else {
        commitFloatingSelection();
        // Rendered after the commit, so the impression includes the selection, and before the
        // guide appears.
        workspace_.renderImpression();
        navigator_.showGuide(this);
        session_.setPreviewShown(false);
    }
}

// Leaves the program, asking only when the design is neither kept for the next start nor saved in
// a file. A floating selection is really committed only once saving is chosen, so cancelling can
// return to it.
void EditorWindow::quit()
{
    drawer_->close();
    const QImage design = session_.committedDesign();
    if (workspace_.isKeptForNextStart(design)) {
        navigator_.quit();
        return;
    }
    // Saved to a file, the design is still what the next start should show;
    // if that cannot be written, the file keeps it.
    const bool inFile = workspace_.isSaved(design);
    // Choice 0 saves and quits, 1 quits without saving, and anything else stays in the editor. A
    // design already in a file takes choice 0 without the question.
    const int choice = inFile ? 0
                              : ask(this, QStringLiteral("変更を保存しますか？"),
                                    {QStringLiteral("保存して終了"), QStringLiteral("保存せずに終了"), QStringLiteral("キャンセル")});
    if (choice == 0) {
        // As the guide's exit: the design, with a floating selection put in, for the next start.
        commitFloatingSelection();
        try {
            workspace_.saveForNextStart();
        } catch (const HankoError &e) {
            // The error is reported in either case, but it stops the exit only when no file holds
            // the design.
            fail(this, e.message());
            if (!inFile)
                return;
        }
        navigator_.quit();
    } else if (choice == 1) {
        navigator_.quit();
    }
}

// The entry point for coming back to the editor. The design is fitted after show(), so the sizes
// used are those of the visible window.
void EditorWindow::editDesign()
{
    show();
    activateWindow();
    showWholeDesign();
}

// Closing the window is not quitting: the selection is committed and the guide takes over. The
// guide comes first, because by default Qt ends a program when its last visible window closes.
void EditorWindow::closeEvent(QCloseEvent *e)
{
    commitFloatingSelection();
    navigator_.showGuide(this);
    QMainWindow::closeEvent(e);
}

} // namespace hanko::ui
