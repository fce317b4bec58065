/*
 * Builds a drop-down panel of button pages from one table and switches between them. The
 * constructor creates the pages and buttons and files them by object name, and the later code
 * finds them by that name. A command button closes the drawer and triggers its action; a page
 * button hides the current page and hands another to showPage(). toggle() sets the page heights
 * that the page buttons read when clicked, so it has to be the first way in. shownPage_ alone
 * decides whether the drawer counts as open.
 */
#include "editor/drawer.h"

#include <QAction>
#include <QPushButton>
#include <QVBoxLayout>
#include <optional>

namespace hanko::ui {

namespace {

struct ButtonSpec {
    const char *name;
    const char *caption;
    int height;
    bool hidden;
    // The command it runs; none for a button that opens a page.
    std::optional<EditorCommand> command;
};

struct PageSpec {
    const char *name;
    // Only a view of an array. The array lives as long as kPages because the table is initialised
    // in place; a PageSpec filled inside a function and returned would point at a dead one.
    std::initializer_list<ButtonSpec> buttons;
};

// Pages and buttons are created in this order, which is also the buttons' order from top to
// bottom. Button names must be unique across all pages, not just within one, because a single map
// holds them.
const PageSpec kPages[] = {
    {"PanelMainMenu",
     {{"Button61", "ペンの太さ", 40, false, std::nullopt}, {"Button20", "ファイル", 40, false, std::nullopt},
      {"Button21", "字入れ", 40, false, std::nullopt}, {"Button22", "選択", 40, false, std::nullopt},
      {"Button23", "編集", 40, false, std::nullopt}, {"Button24", "彫刻", 40, false, std::nullopt}}},
    {"Panel15",
     {{"Button25", "ファイルを開く", 40, false, EditorCommand::Open}, {"Button26", "ファイルに保存", 40, false, EditorCommand::Save},
      {"Button28", "画像から取り込み", 40, false, EditorCommand::ImportPicture}, {"Button9", "撮影して取り込み", 40, true, EditorCommand::Camera},
      {"Button36", "NCcode保存", 40, false, EditorCommand::SaveProgram}, {"Button27", "印刷", 40, false, EditorCommand::Print},
      {"Button29", "終了", 40, false, EditorCommand::Quit}}},
    {"Panel17", {{"Button12", "印材の選択", 40, false, EditorCommand::Material}, {"Button37", "字入れ", 40, false, EditorCommand::NameEntry}}},
    {"Panel16",
     {{"Button30", "全てを選択", 40, false, EditorCommand::SelectAll}, {"Button31", "四角で選択", 40, false, EditorCommand::SelectRectangle},
      {"Button32", "直線で選択", 40, false, EditorCommand::SelectPolygon}, {"Button33", "選択を解除", 40, true, EditorCommand::ClearSelection},
      {"Button34", "再選択", 40, false, EditorCommand::Reselect}}},
    {"Panel20",
     {{"Button39", "移動", 33, true, EditorCommand::Move}, {"Button40", "拡張", 25, true, EditorCommand::Stretch},
      {"Button41", "拡大・縮小", 25, true, EditorCommand::Grow}, {"Button42", "線を太く・細く", 25, true, EditorCommand::Thicken},
      {"Button43", "湾曲", 33, true, std::nullopt}, {"Button47", "塗りつぶし", 40, true, std::nullopt},
      {"Button46", "削除", 40, false, EditorCommand::Delete}, {"Button44", "複製-正像", 40, false, EditorCommand::DuplicateUpright},
      {"Button45", "複製-鏡像", 40, false, EditorCommand::DuplicateMirrored}, {"Button35", "選択を反転", 40, false, EditorCommand::InvertSelection},
      {"Button11", "コピー", 40, false, EditorCommand::Copy}, {"Button62", "移動量", 40, false, std::nullopt}}},
    {"Panel21",
     {{"Button48", "角丸", 40, false, EditorCommand::RoundCorner}, {"Button49", "直角", 40, false, EditorCommand::SquareCorner},
      {"Button38", "白文/朱文", 40, false, EditorCommand::FrameStyle}, {"Button10", "ペースト", 40, false, EditorCommand::Paste}}},
    {"Panel19",
     {{"Button52", "プレビュー", 40, false, EditorCommand::Preview}, {"Button53", "彫刻依頼", 40, false, EditorCommand::OrderMode},
      {"Button54", "彫刻", 40, false, EditorCommand::Engrave}, {"Button75", "切削シミュレーション", 40, false, EditorCommand::CutSimulation},
      {"Button76", "印影チェック", 40, false, EditorCommand::SealCheck}}},
    {"Panel24",
     {{"Button63", "1", 40, false, EditorCommand::PenWidth1}, {"Button64", "2", 40, false, EditorCommand::PenWidth2},
      {"Button65", "3", 40, false, EditorCommand::PenWidth3}, {"Button66", "4", 40, false, EditorCommand::PenWidth4},
      {"Button67", "5", 40, false, EditorCommand::PenWidth5}, {"Button68", "10", 40, false, EditorCommand::PenWidth10}}},
    {"Panel25",
     {{"Button69", "1", 40, false, EditorCommand::MoveStep1}, {"Button70", "5", 40, false, EditorCommand::MoveStep5},
      {"Button71", "20", 40, false, EditorCommand::MoveStep20}}},
};

// The tool bar's undo button, counted in the edit page's height.
constexpr int kUndoButtonHeight = 40;

} // namespace

// Asks actionFor_ once for each command button, so the actions must exist before the drawer is
// built; they are kept as plain pointers and must stay alive as long as the buttons can be
// clicked. transformMode_ is asked at each opening instead, as its answer changes. The parameters
// have been moved from, so the body uses the members.
Drawer::Drawer(QWidget *parent, std::function<QAction *(EditorCommand)> actionFor,
               std::function<bool()> transformMode)
    : QWidget(parent), actionFor_(std::move(actionFor)), transformMode_(std::move(transformMode))
{
    setObjectName(QStringLiteral("Panel14"));
    setAutoFillBackground(true);
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    for (const PageSpec &p : kPages) {
        auto *page = new QWidget(this);
        page->setObjectName(QString::fromLatin1(p.name));
        auto *column = new QVBoxLayout(page);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        for (const ButtonSpec &b : p.buttons) {
            // The captions are Japanese text in UTF-8, which fromLatin1 would garble; the object
            // names are plain ASCII.
            auto *button = new QPushButton(QString::fromUtf8(b.caption), page);
            button->setObjectName(QString::fromLatin1(b.name));
            button->setFixedHeight(b.height);
            button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
            column->addWidget(button);
            buttons_[button->objectName()] = button;
            heights_[button->objectName()] = b.height;
            QAction *action = b.command ? actionFor_(*b.command) : nullptr;
            // A missing action hides only a button that names a command. Page buttons have no
            // action either and stay visible.
            if (b.hidden || (b.command && !action))
                button->hide();
            if (action) {
                // Closing first means the drawer is already out of the way, and isOpen() false,
                // while the action runs, for instance when it opens a dialog.
                connect(button, &QPushButton::clicked, this, [this, action] {
                    close();
                    action->trigger();
                });
            }
        }
        // Takes the spare space when a page is higher than its visible buttons, so that they stay
        // together at the top.
        column->addStretch();
        page->hide();
        stack->addWidget(page);
        pages_[page->objectName()] = page;
    }
    // Only a height, with no entry in buttons_: button() gives nullptr for this name, but
    // summedHeight() needs it in openEditPage().
    heights_[QStringLiteral("Button50")] = kUndoButtonHeight;

    // Must come after the loop, since button() finds nothing until the map is filled. The page
    // name is captured as a bare pointer, so pass string literals only.
    auto open = [this](const char *buttonName, const char *pageName) {
        connect(button(QString::fromLatin1(buttonName)), &QPushButton::clicked, this, [this, pageName] {
            page(QStringLiteral("PanelMainMenu"))->hide();
            QWidget *p = page(QString::fromLatin1(pageName));
            showPage(p, p->height());
        });
    };
    open("Button20", "Panel15");
    open("Button21", "Panel17");
    open("Button22", "Panel16");
    open("Button24", "Panel19");
    connect(button(QStringLiteral("Button61")), &QPushButton::clicked, this, [this] {
        for (const char *name : {"Panel20", "Panel21", "PanelMainMenu"})
            page(QString::fromLatin1(name))->hide();
        showPage(page(QStringLiteral("Panel24")), page(QStringLiteral("Panel24"))->height());
    });
    // This button sits on Panel20. Whichever way that page was opened, the main menu is already
    // hidden, so only the edit pages need hiding here.
    connect(button(QStringLiteral("Button62")), &QPushButton::clicked, this, [this] {
        for (const char *name : {"Panel20", "Panel21"})
            page(QString::fromLatin1(name))->hide();
        showPage(page(QStringLiteral("Panel25")), page(QStringLiteral("Panel25"))->height());
    });
    connect(button(QStringLiteral("Button23")), &QPushButton::clicked, this, &Drawer::openEditPage);
    hide();
}

// Gives nullptr for an unknown name. The calls within this class use the result unchecked, so the
// names they pass must match the table.
QWidget *Drawer::page(const QString &name) const
{
    const auto it = pages_.find(name);
    return it == pages_.end() ? nullptr : it->second;
}

QPushButton *Drawer::button(const QString &name) const
{
    const auto it = buttons_.find(name);
    return it == buttons_.end() ? nullptr : it->second;
}

// Adds the table's heights rather than the widgets', so hidden buttons count too. An unknown name
// makes at() throw std::out_of_range.
int Drawer::summedHeight(std::initializer_list<const char *> names) const
{
    int sum = 0;
    for (const char *n : names)
        sum += heights_.at(QString::fromLatin1(n));
    return sum;
}

void Drawer::sizePages()
{
    // Panel20 comes to 33 + 3 x 25 + 33 + 5 x 40 = 341, Panel25 to 3 x 40 = 120. A button added to
    // kPages does not enlarge its page until it is listed here.
    const std::pair<const char *, int> sizes[] = {
        {"PanelMainMenu", summedHeight({"Button20", "Button21", "Button22", "Button23", "Button24", "Button61", "Button35"})},
        {"Panel15", summedHeight({"Button25", "Button26", "Button27", "Button28", "Button29", "Button36", "Button9"})},
        {"Panel17", summedHeight({"Button37", "Button12"})},
        {"Panel16", summedHeight({"Button30", "Button31", "Button32", "Button33", "Button34", "Button35"})},
        {"Panel19", summedHeight({"Button52", "Button53", "Button54", "Button75", "Button76"})},
        {"Panel20", summedHeight({"Button39", "Button40", "Button41", "Button42", "Button43", "Button44", "Button45",
                                  "Button46", "Button47", "Button62"})},
        {"Panel21", summedHeight({"Button48", "Button49", "Button38", "Button10"})},
        {"Panel24", summedHeight({"Button63", "Button64", "Button65", "Button66", "Button67", "Button68"})},
        {"Panel25", summedHeight({"Button69", "Button70", "Button71"})},
    };
    for (const auto &[name, h] : sizes)
        page(QString::fromLatin1(name))->setFixedHeight(h);
}

// Hides no other page: the caller does that first, or two pages would share the stack. shownPage_
// is set before resized() goes out, so a slot that asks isOpen() or currentPage() gets the new
// state.
void Drawer::showPage(QWidget *p, int height)
{
    p->show();
    shownPage_ = p;
    setFixedHeight(height);
    show();
    raise();
    emit resized();
}

void Drawer::toggle()
{
    // Also puts back the heights that openEditPage() may have changed since the last opening.
    sizePages();
    button(QStringLiteral("Button9"))->hide();
    for (const auto &[name, p] : pages_)
        p->hide();
    QWidget *shown = page(transformMode_() ? QStringLiteral("Panel20") : QStringLiteral("PanelMainMenu"));
    // Hiding the pages above leaves shownPage_ alone, so this still tells whether the drawer was
    // open before the click.
    if (isOpen()) {
        close();
        return;
    }
    showPage(shown, shown->height());
}

// Leaves the page itself and the fixed height as they were, which is why toggle() hides every page
// before the next opening. QWidget::close() is not virtual, so a call through a QWidget pointer
// does not come here.
void Drawer::close()
{
    shownPage_ = nullptr;
    hide();
    emit resized();
}

void Drawer::openEditPage()
{
    for (const char *name : {"Panel24", "Panel25", "PanelMainMenu"})
        page(QString::fromLatin1(name))->hide();
    // Without Button62 the sum is 301, against 341 from sizePages().
    page(QStringLiteral("Panel20"))->setFixedHeight(summedHeight(
        {"Button39", "Button40", "Button41", "Button42", "Button43", "Button44", "Button45", "Button46", "Button47"}));
    // Button50 takes the place of Button38 in the sum; both count 40, so the page stays at 160.
    page(QStringLiteral("Panel21"))->setFixedHeight(summedHeight({"Button48", "Button49", "Button50", "Button10"}));
    QWidget *edit = page(transformMode_() ? QStringLiteral("Panel20") : QStringLiteral("Panel21"));
    // The edit page that does not fit the current mode is hidden, as it may be the one on show.
    page(transformMode_() ? QStringLiteral("Panel21") : QStringLiteral("Panel20"))->hide();
    showPage(edit, edit->height());
}

} // namespace hanko::ui
