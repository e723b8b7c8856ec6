// form1: the layout — containers, controls, toolbar and menus, as designed.

#include "records/form1.h"

#include "common/data/connection.h"
#include "common/data/recordset.h"
#include "common/toolkit/accessibility.h"
#include "common/toolkit/fitted_text.h"
#include "common/toolkit/multi_line_box.h"
#include "common/toolkit/shortcut_guard.h"
#include "common/toolkit/units.h"

#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>

namespace records {
namespace {

using toolkit::place;
using toolkit::placeAutoSized;

constexpr toolkit::ColorRef kValueText = 0xC0E0FF;
constexpr toolkit::ColorRef kCaptionText = 0xC0FFC0;
constexpr toolkit::ColorRef kButtonFace = 0xC0C0C0;
constexpr toolkit::ColorRef kClockText = 0x000080;
constexpr toolkit::ColorRef kDesignValueBack = 0x0000C0;

// Gives an untitled group box in the back colour the constructor also gives the window. It has no
// position yet, so each caller follows up with place().
QGroupBox* makeFrame(QWidget* parent, const char* name) {
    auto* frame = new QGroupBox(parent);
    frame->setObjectName(QLatin1String(name));
    toolkit::setBackColor(frame, kPublicColor);
    return frame;
}

// The label comes back without a position; callers then use place() for a fixed box or
// placeAutoSized() to let the text decide the size.
QLabel* makeLabel(QWidget* parent, const QString& name, const QString& caption) {
    auto* label = new QLabel(caption, parent);
    label->setObjectName(name);
    // QLabel centres text vertically by default. Top alignment keeps a short text on the first
    // line of a taller label such as Label2, which is 615 high.
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Stored text can look like markup; it is shown as the characters it is.
    label->setTextFormat(Qt::PlainText);
    return label;
}

// A caption label: transparent, light green text, sized to its text.
QLabel* makeCaption(QWidget* parent, int index, const QString& caption, int left, int top) {
    // The number in the object name is also the label's slot in the Label1 array, so Label1[13] is
    // named "Label1(13)".
    QLabel* label = makeLabel(parent, QStringLiteral("Label1(%1)").arg(index), caption);
    toolkit::setTransparent(label);
    toolkit::setForeColor(label, kCaptionText);
    placeAutoSized(label, left, top);
    // Keeps the width measured from the text but fixes the height at 210, the height the value
    // labels of the display frame get too. A font changed afterwards needs a new adjustSize().
    label->resize(label->width(), toolkit::px(210));
    return label;
}

// An ampersand in the caption marks the Alt key of the button: "E&xit" answers to Alt+X.
QPushButton* makeButton(QWidget* parent, const char* name, const QString& caption, const QString& tooltip) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    button->setToolTip(tooltip);
    return button;
}

// A command button with a coloured face.
QPushButton* makeGraphicalButton(QWidget* parent, const char* name, const QString& caption,
                                 const QString& tooltip, const QFont& font) {
    QPushButton* button = makeButton(parent, name, caption, tooltip);
    button->setFont(font);
    toolkit::setBackColor(button, kButtonFace);
    return button;
}

// QLineEdit applies the limit to text set by code as well as to typed text, so the age that
// update() writes into tage is cut at 3 characters.
QLineEdit* makeBox(QWidget* parent, const char* name, int maxLength) {
    auto* box = new QLineEdit(parent);
    box->setObjectName(QLatin1String(name));
    box->setMaxLength(maxLength);
    return box;
}

// For the entry frame only. The scroll bar stays on at all times, so the width left for the text
// does not jump when a line is added.
toolkit::MultiLineBox* makeMultiLineBox(QWidget* parent, const char* name, int maxLength) {
    auto* box = new toolkit::MultiLineBox(parent);
    box->setObjectName(QLatin1String(name));
    box->setMaxLength(maxLength);
    box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    return box;
}

// The list starts empty and the caller adds the items. An editable list is read by its text, as
// validate() does with cat1; a fixed one by its index, as with cmbdd and cmbmm.
QComboBox* makeList(QWidget* parent, const char* name, bool editable) {
    auto* list = new QComboBox(parent);
    list->setObjectName(QLatin1String(name));
    list->setEditable(editable);
    return list;
}

// The menu owns the action. An empty key sequence gives an item without a shortcut, as for
// "undel"; the window context lets a key work while the menu is closed.
QAction* makeItem(QMenu* menu, const char* name, const QString& caption, const QKeySequence& key) {
    QAction* action = menu->addAction(caption);
    action->setObjectName(QLatin1String(name));
    action->setShortcut(key);
    action->setShortcutContext(Qt::WindowShortcut);
    return action;
}

// Captions of the display frame, Label1(13) to Label1(25); the entry frame repeats them as
// Label1(0) to Label1(12).
struct Caption {
    // Slot in Label1 for the display frame; buildEntryFrame() subtracts 13 from it for its own
    // copy of the caption.
    int index;
    const char* text;
    int left;
    int top;
};
// Look captions up by index, not by their place in this table or on the screen: City is 23 and
// stands at 1200, above Country, which is 22 at 1680. The indices must cover 13 to 25 without a
// gap, because both frames fill their part of Label1 from here.
constexpr Caption kCaptions[] = {
    {13, "Record No", 120, 240},   {14, "Name", 120, 720},          {15, "Date of Birth", 120, 1200},
    {16, "(dd/mm/yyyy)", 120, 1440}, {17, "Age", 120, 1680},        {18, "Sex", 120, 2160},
    {19, "Phone Number", 120, 2640}, {20, "Mobile Number", 120, 3120}, {21, "Address", 3960, 240},
    {23, "City", 3960, 1200},      {22, "Country", 3960, 1680},     {24, "E-mail id", 3960, 2160},
    {25, "Webpage", 3960, 2880},
};

}  // namespace

// The order of the steps matters. The images must be loaded before the toolbar, the action buttons
// made before the entry frame puts Command8 and Command9 into its tab order, and the navigation
// frame built before the counter takes Label15. The naming step dereferences controls from several
// builders, so it follows them.
form1::form1(const settings::InstallSettings& settings, QWidget* parent)
    : QMainWindow(parent), settings_(settings) {
    setObjectName(QStringLiteral("form1"));
    setWindowTitle(QStringLiteral("Public Quillory !"));
    setWindowIcon(toolkit::programIcon());
    // CustomizeWindowHint drops the default title bar buttons, so only those listed appear.
    // Maximize is left out, which suits a window whose size is fixed below.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFont(toolkit::font(QStringLiteral("Verdana"), 9, true));
    toolkit::setBackColor(this, kPublicColor);

    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("client"));
    // The fixed size of the central widget feeds the window's sizeHint(), from which the final
    // size is taken at the end of the constructor.
    client->setFixedSize(toolkit::px(8865), toolkit::px(4980));
    // The frames are placed relative to this widget, not to the window, so the height of the menu
    // bar does not shift their coordinates.
    setCentralWidget(client);

    buildImageList();
    buildToolbar(client);
    buildActionButtons(client);
    buildNavigationFrame(client);
    buildDisplayFrame(client);
    buildEntryFrame(client);
    buildMenus();
    toolkit::useSystemColors(menuBar());

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    // Milliseconds between ticks. Setting the interval does not start the timer.
    Timer1->setInterval(400);

    // Label15 is dereferenced here, so this line has to stay below buildNavigationFrame(), which
    // creates it.
    counter_ = std::make_unique<credits::RecordCounter>(settings_, *this, *Label15);
    wireEvents();
    installFieldRules();
    nameControlsForScreenReaders();
    toolkit::fitCaptions(this);
    // Comes last, when the menu bar has its items and the client its fixed size, so that the hint
    // covers both.
    setFixedSize(sizeHint());
}

form1::~form1() = default;

// The order of the keys gives the image numbers that buildToolbar() passes, counted from 1: "add"
// is 1, "chpass" is 4, "time" is 6. A key inserted in the middle shifts the numbers after it, so
// new ones belong at the end.
void form1::buildImageList() {
    const QColor mask = toolkit::colorFromRef(0xC0C0C0);
    for (const char* key : {"add", "sav", "del", "chpass", "login", "time"})
        ImageList1.add(QLatin1String(key), QPixmap(QStringLiteral(":/records/images/%1.png").arg(key)), mask);
}

void form1::buildToolbar(QWidget* client) {
    using Style = toolkit::Toolbar::Style;
    // Takes the image list already filled by buildImageList().
    Toolbar1 = new toolkit::Toolbar(client, ImageList1);
    Toolbar1->setObjectName(QStringLiteral("Toolbar1"));
    place(Toolbar1, 0, 0, 8895, 570);
    Toolbar1->addButton(QStringLiteral("add"), 1, QStringLiteral("Add a New Record"), Style::Push);
    // Starts disabled like Command8, since no entry is under way when the form opens.
    Toolbar1->addButton(QStringLiteral("sav"), 2, QStringLiteral("Save The Current Record"), Style::Push)
        ->setEnabled(false);
    Toolbar1->addButton(QStringLiteral("del"), 3, QStringLiteral("Delete The Current Record"), Style::Push);
    // Separators carry no key and no tooltip, and pass 0 because the images count from 1.
    Toolbar1->addButton(QString(), 0, QString(), Style::Separator);
    Toolbar1->addButton(QStringLiteral("login"), 5, QStringLiteral("Login To Personal Mode"), Style::Push);
    Toolbar1->addButton(QString(), 0, QString(), Style::Separator);
    Toolbar1->addButton(QStringLiteral("time"), 6, QStringLiteral("Current Date/Time"), Style::Check)
        ->setChecked(true);
    // Uses image 4 although it is the last button added: the number follows the image list, not
    // the position on the bar. It starts hidden.
    Toolbar1->addButton(QStringLiteral("chpass"), 4, QStringLiteral("Change Password"), Style::Push)->hide();
    Toolbar1->arrange();

    // A child of the toolbar, so its coordinates count from the toolbar's corner and it is hidden
    // or moved along with it.
    Frame4 = new QGroupBox(Toolbar1);
    Frame4->setObjectName(QStringLiteral("Frame4"));
    // The negative top pushes the upper edge of the group box out of the toolbar, where Qt clips
    // it.
    place(Frame4, 3720, -40, 4815, 550);
    const QFont clockFont = toolkit::font(QStringLiteral("Verdana"), 15.75, false);
    Label18 = makeLabel(Frame4, QStringLiteral("Label18"), QStringLiteral("DATE"));
    Label19 = makeLabel(Frame4, QStringLiteral("Label19"), QStringLiteral("TIME"));
    for (QLabel* label : {Label18, Label19}) {
        label->setFont(clockFont);
        toolkit::setForeColor(label, kClockText);
    }
    // Placed only after the clock font is set, because the automatic size is measured from the
    // text in its current font.
    placeAutoSized(Label18, 360, 135);
    placeAutoSized(Label19, 2640, 135);
}

void form1::buildActionButtons(QWidget* client) {
    Frame2 = makeFrame(client, "Frame2");
    // Ends at 615 + 4310 = 4925, level with the navigation frame, whose 4070 + 855 gives the same.
    // Its left edge, 7360, is where the frames on the left end: 25 + 7335.
    place(Frame2, 7360, 615, 1455, 4310);
    const QFont font = toolkit::font(QStringLiteral("Verdana"), 9.75, true);
    struct Spec {
        // Address of the form's own member pointer, so the loop below can store the new button in
        // it.
        QPushButton** button;
        const char* name;
        const char* caption;
        int top;
        int height;
        const char* tooltip;
    };
    const Spec specs[] = {
        {&Command5, "Command5", "&Add New", 160, 500, "Add a New Record"},
        {&Command6, "Command6", "&Modify", 750, 500, "Modify Current Record"},
        {&Command7, "Command7", "&Delete", 1340, 495, "Delete Current Record"},
        {&Command8, "Command8", "&Update", 1940, 500, "Update Current Record"},
        {&Command9, "Command9", "&Cancel", 2540, 500, "Cancel"},
        {&Command12, "Command12", "&Search", 3140, 500, "Search for a Record"},
        {&Command10, "Command10", "E&xit", 3750, 500, "Exit"},
    };
    for (const Spec& s : specs) {
        *s.button = makeGraphicalButton(Frame2, s.name, QLatin1String(s.caption), QLatin1String(s.tooltip), font);
        // One left and width for the whole column: 120 + 1215 = 1335 in a frame 1455 wide leaves
        // 120 on the right as well.
        place(*s.button, 120, s.top, 1215, s.height);
    }
    // More than a matter of looks: syncFolder_Click() and sync_Click() read Command8->isEnabled()
    // as the sign that an entry is under way and return at once if it is. Enabling it outside an
    // entry would block both.
    Command8->setEnabled(false);
    Command9->setEnabled(false);
}

void form1::buildNavigationFrame(QWidget* client) {
    Frame3 = makeFrame(client, "Frame3");
    place(Frame3, 25, 4070, 7335, 855);
    const QFont font = toolkit::font(QStringLiteral("MS Serif"), 9.75, true);
    struct Spec {
        QPushButton** button;
        const char* name;
        const char* caption;
        int left;
        const char* tooltip;
    };
    // The captions are bare symbols, so the tooltips explain them on screen and
    // nameControlsForScreenReaders() repeats the same words as accessible names.
    const Spec specs[] = {
        {&Command1, "Command1", "|<--", 360, "First Record"},
        {&Command2, "Command2", "<--", 2040, "Previous Record"},
        {&Command3, "Command3", "-->", 3840, "Next Record"},
        {&Command4, "Command4", "-->|", 5640, "Last Record"},
    };
    for (const Spec& s : specs) {
        *s.button = makeGraphicalButton(Frame3, s.name, QLatin1String(s.caption), QLatin1String(s.tooltip), font);
        place(*s.button, s.left, 240, 1215, 495);
    }
    Label45 = makeLabel(Frame3, QStringLiteral("Label45"), QStringLiteral("10"));
    placeAutoSized(Label45, 1680, 360);
    Label15 = makeLabel(Frame3, QStringLiteral("Label15"), QStringLiteral("0"));
    place(Label15, 3480, 360, 135, 210);
    // The text of this label is state: update() adds one to the record count only when it reads
    // "an". Changing the wording here without changing that test would break the count.
    Label17 = makeLabel(Frame3, QStringLiteral("Label17"), QStringLiteral("an"));
    placeAutoSized(Label17, 5160, 360);
    // Hidden explicitly, so that showing the form does not show them. Code still reads and sets
    // their text.
    for (QLabel* hidden : {Label45, Label15, Label17}) hidden->hide();
}

void form1::buildDisplayFrame(QWidget* client) {
    Frame5 = makeFrame(client, "Frame5");
    place(Frame5, 25, 620, 7335, 3540);
    // Each caption goes to the slot named by its index, which fills Label1[13] to Label1[25].
    for (const Caption& c : kCaptions) Label1[c.index] = makeCaption(Frame5, c.index, QLatin1String(c.text), c.left, c.top);
    Label1[16]->setFont(toolkit::font(QStringLiteral("Verdana"), 8.25, true));
    // Measures the date hint again in its smaller font; makeCaption() had sized it for the font it
    // had then.
    Label1[16]->adjustSize();

    struct Spec {
        int left, top, width;
    };
    // The position in this table is the index in label32: 0 record number, 1 form of address, 2
    // name, 3 date of birth, 4 age, 5 sex, 6 phone, 7 mobile, 8 city, 9 country. The form of
    // address ends at 1080 + 570 = 1650, just before the name at 1680.
    const Spec values[10] = {{1560, 240, 570},  {1080, 720, 570},  {1680, 720, 2130}, {1680, 1200, 1650},
                             {1680, 1680, 570}, {1680, 2160, 1050}, {1680, 2640, 2130}, {1680, 3120, 2205},
                             {4920, 1200, 2325}, {4920, 1680, 2325}};
    for (int i = 0; i < 10; ++i) {
        label32[i] = makeLabel(Frame5, QStringLiteral("label32(%1)").arg(i), QString());
        place(label32[i], values[i].left, values[i].top, values[i].width, 210);
    }
    // setAlignment() replaces the whole alignment, so the top flag has to be given again beside
    // the centring.
    label32[0]->setAlignment(Qt::AlignHCenter | Qt::AlignTop);

    // Shows the address and t1 the e-mail id, as the captions paired with them in
    // nameControlsForScreenReaders() tell.
    t2 = new toolkit::MultiLineBox(Frame5);
    t2->setObjectName(QStringLiteral("t2"));
    place(t2, 4920, 240, 2295, 855);
    t1 = new toolkit::MultiLineBox(Frame5);
    t1->setObjectName(QStringLiteral("t1"));
    t1->setReadOnly(true);
    place(t1, 4920, 2040, 2295, 735);
    // Without border and scroll bars the two boxes look like the plain value labels around them.
    for (toolkit::MultiLineBox* box : {t1, t2}) {
        box->setFrameShape(QFrame::NoFrame);
        box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }

    Label2 = makeLabel(Frame5, QStringLiteral("Label2"), QString());
    // A long web page address breaks over several lines only where wrapping finds a place to
    // break; the label itself keeps its width of 2295.
    Label2->setWordWrap(true);
    Label2->setCursor(toolkit::pointingHand(12, 1));
    place(Label2, 4920, 2880, 2295, 615);

    // The design colours; every Load or login replaces the background before the window shows.
    for (QLabel* label : label32) {
        toolkit::setBackColor(label, kDesignValueBack);
        toolkit::setForeColor(label, kValueText);
    }
    // Has to follow the loop, which would otherwise paint this label in the common colour again.
    toolkit::setBackColor(label32[1], 0x0040C0);
    for (QWidget* w : std::initializer_list<QWidget*>{Label2, t1, t2}) {
        toolkit::setBackColor(w, kDesignValueBack);
        toolkit::setForeColor(w, kValueText);
    }

    Command11 = makeButton(Frame5, "Command11", QStringLiteral(".."), QStringLiteral("Total Records"));
    Command11->setFont(toolkit::font(QStringLiteral("Arial Black"), 9.75, false));
    place(Command11, 2280, 240, 375, 255);
}

void form1::buildEntryFrame(QWidget* client) {
    Frame1 = makeFrame(client, "Frame1");
    // The same rectangle as Frame5 in buildDisplayFrame(), so the two frames lie on top of each
    // other and the captions do not move when one takes the other's place.
    place(Frame1, 25, 620, 7335, 3540);
    for (const Caption& c : kCaptions) {
        // Maps 13 to 0, 16 to 3 and 25 to 12, so the date hint is Label1[3] in this frame.
        const int index = c.index - 13;
        Label1[index] = makeCaption(Frame1, index, QLatin1String(c.text), c.left, c.top);
    }
    Label1[3]->setFont(toolkit::font(QStringLiteral("Verdana"), 8.25, true));
    Label1[3]->adjustSize();

    // Boxes and lists in the order the design lists them; sizes in twips.
    struct Box {
        QLineEdit** box;
        const char* name;
        int maxLength, left, top, width;
    };
    // cmbsex is a line edit here, not a list: validate() fills it from the form of address. tage
    // is likewise filled by update(), from the year of birth.
    const Box boxes[] = {
        {&rec1, "rec1", 4, 1680, 240, 615},     {&tnam, "tnam", 40, 1690, 720, 2175},
        {&txtyr, "txtyr", 4, 3240, 1200, 615},  {&tage, "tage", 3, 1680, 1680, 495},
        {&cmbsex, "cmbsex", 6, 1680, 2160, 975}, {&tph, "tph", 25, 1680, 2640, 2175},
        {&mob1, "mob1", 25, 1680, 3120, 2175},  {&tcty, "tcty", 25, 4920, 1200, 2295},
        {&tcry, "tcry", 25, 4920, 1680, 2295},
    };
    for (const Box& b : boxes) {
        *b.box = makeBox(Frame1, b.name, b.maxLength);
        place(*b.box, b.left, b.top, b.width, 330);
    }
    rec1->setAlignment(Qt::AlignCenter);
    // Starts locked. focusWithWholeText() checks for this and leaves the focus alone while the box
    // is disabled.
    rec1->setEnabled(false);

    struct MultiBox {
        toolkit::MultiLineBox** box;
        const char* name;
        // No left or width, since the three boxes share 4920 and 2295.
        int maxLength, top, height;
    };
    const MultiBox multiBoxes[] = {
        {&tadd1, "tadd1", 250, 240, 810}, {&tem1, "tem1", 50, 2160, 570}, {&web1, "web1", 50, 2880, 570}};
    for (const MultiBox& b : multiBoxes) {
        *b.box = makeMultiLineBox(Frame1, b.name, b.maxLength);
        place(*b.box, 4920, b.top, 2295, b.height);
    }

    cat1 = makeList(Frame1, "cat1", true);
    cat1->addItems({QStringLiteral("Mr."), QStringLiteral("Ms."), QStringLiteral("Mrs.")});
    // Adding items to an empty combo box selects the first one. Index -1 clears that, so the field
    // starts blank instead of with "Mr.".
    cat1->setCurrentIndex(-1);
    // Typed text stays as typed: no completion that would turn "mrs." into the item "Mrs.",
    // and nothing typed joins the list.
    cat1->setCompleter(nullptr);
    cat1->setInsertPolicy(QComboBox::NoInsert);
    place(cat1, 840, 720, 855, 315);
    // No items are added here. validate() passes the current index of this list and of cmbmm to
    // birthDate(), not their text, so the order of the items carries the meaning.
    cmbdd = makeList(Frame1, "cmbdd", false);
    place(cmbdd, 1680, 1200, 735, 315);
    cmbmm = makeList(Frame1, "cmbmm", false);
    place(cmbmm, 2400, 1200, 855, 315);

    // The Tab key's way through an entry, on to Update and Cancel.
    QWidget* const tabOrder[] = {rec1, cat1,  tnam, cmbdd, cmbmm, txtyr,  tph,      mob1,    tadd1,
                                 tcty, tcry, tem1, web1,  tage,  cmbsex, Command8, Command9};
    // Each call puts the second widget right after the first, so the pairs must run from front to
    // back: 17 widgets make 16 calls. Qt passes over disabled ones, such as rec1 while it is
    // locked.
    for (std::size_t i = 1; i < std::size(tabOrder); ++i) QWidget::setTabOrder(tabOrder[i - 1], tabOrder[i]);

    const QFont entryFont = toolkit::font(QStringLiteral("Verdana"), 8.25, true);
    for (QWidget* w : std::initializer_list<QWidget*>{rec1, cat1, tnam, cmbdd, cmbmm, txtyr, tage, cmbsex, tph,
                                                       mob1, tadd1, tcty, tcry, tem1, web1})
        w->setFont(entryFont);

    // The form opens on the display, with the entry frame hidden beneath it.
    Frame1->hide();
    // Also settles the overlap with Frame3: this frame reaches down to 620 + 3540 = 4160, while
    // the navigation frame starts at 4070.
    Frame5->raise();
}

// Items given a key here also belong in the ShortcutGuard list at the end, which names the actions
// again one by one.
void form1::buildMenus() {
    rec = menuBar()->addMenu(QStringLiteral("&Record"));
    rec->setObjectName(QStringLiteral("rec"));
    addn = makeItem(rec, "addn", QStringLiteral("&Add New"), QKeySequence(Qt::CTRL | Qt::Key_A));
    edt = makeItem(rec, "edt", QStringLiteral("&Modify"), QKeySequence(Qt::CTRL | Qt::Key_M));
    del = makeItem(rec, "del", QStringLiteral("&Delete"), QKeySequence(Qt::CTRL | Qt::Key_D));
    undel = makeItem(rec, "undel", QStringLiteral("&Undo Delete"), QKeySequence());
    deleted = makeItem(rec, "deleted", QStringLiteral("Deleted &Records..."), QKeySequence());
    fnd = makeItem(rec, "fnd", QStringLiteral("&Search"), QKeySequence(Qt::CTRL | Qt::Key_S));
    findItem = makeItem(rec, "findItem", QStringLiteral("Fi&nd..."), QKeySequence(Qt::CTRL | Qt::Key_E));
    rec->addSeparator()->setObjectName(QStringLiteral("sep1"));
    login = makeItem(rec, "login", QStringLiteral("L&ogin To Personal Mode"), QKeySequence(Qt::CTRL | Qt::Key_O));
    rec->addSeparator()->setObjectName(QStringLiteral("sep2"));
    imp = makeItem(rec, "imp", QStringLiteral("&Import..."), QKeySequence());
    expo = makeItem(rec, "expo", QStringLiteral("Ex&port..."), QKeySequence());
    sync = makeItem(rec, "sync", QStringLiteral("S&ync"), QKeySequence());
    syncFolder = makeItem(rec, "syncFolder", QStringLiteral("Sync &Folder..."), QKeySequence());
    rec->addSeparator()->setObjectName(QStringLiteral("sep5"));
    bkup = makeItem(rec, "bkup", QStringLiteral("&Back Up..."), QKeySequence());
    rstr = makeItem(rec, "rstr", QStringLiteral("Res&tore..."), QKeySequence());
    rec->addSeparator()->setObjectName(QStringLiteral("sep3"));
    // Ctrl+X is also the usual key for Cut in a text box, just as Ctrl+A above is for Select All.
    exit = makeItem(rec, "exit", QStringLiteral("E&xit"), QKeySequence(Qt::CTRL | Qt::Key_X));

    nav = menuBar()->addMenu(QStringLiteral("&Navigation"));
    nav->setObjectName(QStringLiteral("nav"));
    mfirst = makeItem(nav, "mfirst", QStringLiteral("Move First"), QKeySequence(Qt::CTRL | Qt::Key_F));
    mpre = makeItem(nav, "mpre", QStringLiteral("Move Previous"), QKeySequence(Qt::CTRL | Qt::Key_P));
    mnext = makeItem(nav, "mnext", QStringLiteral("Move Next"), QKeySequence(Qt::CTRL | Qt::Key_N));
    mlast = makeItem(nav, "mlast", QStringLiteral("Move Last"), QKeySequence(Qt::CTRL | Qt::Key_L));

    rem = menuBar()->addMenu(QStringLiteral("R&eminder"));
    rem->setObjectName(QStringLiteral("rem"));
    vtrem = makeItem(rem, "vtrem", QStringLiteral("View Today's &Reminder"), QKeySequence(Qt::CTRL | Qt::Key_R));
    chpass = makeItem(rem, "chpass", QStringLiteral("C&hange Password"), QKeySequence(Qt::CTRL | Qt::Key_H));
    rem->addSeparator()->setObjectName(QStringLiteral("sep4"));
    atLogin = makeItem(rem, "atLogin", QStringLiteral("Check Birthdays At &Login"), QKeySequence());
    // Only makes the item a check mark; whether it starts checked is not set here.
    atLogin->setCheckable(true);

    // An action placed straight on the menu bar, so a click triggers it without opening a menu.
    cred = menuBar()->addAction(QStringLiteral("Cred&its"));
    cred->setObjectName(QStringLiteral("cred"));

    // Holds the 13 actions that have a key sequence above. Those made with an empty one, such as
    // undel and imp, are left out.
    shortcuts_ = new toolkit::ShortcutGuard(
        this, {addn, edt, del, fnd, findItem, login, exit, mfirst, mpre, mnext, mlast, vtrem, chpass});
}

// Each box, list and shown value is named by the caption beside it; the parts of the date
// and the form of address, which share a caption, by captions of their own; buttons of
// symbols by what they do.
void form1::nameControlsForScreenReaders() {
    using toolkit::nameByCaption;
    using toolkit::nameByUnseenCaption;
    // The numbers are slots of the entry captions. Country is 9 and City 10, because 22 - 13 = 9
    // and 23 - 13 = 10. Slots 2 and 3, the date and its hint, are missing because three controls
    // share them and get names of their own below.
    const std::pair<QWidget*, int> entries[] = {
        {rec1, 0},  {tnam, 1},  {tage, 4},  {cmbsex, 5}, {tph, 6},   {mob1, 7},
        {tadd1, 8}, {tcry, 9},  {tcty, 10}, {tem1, 11},  {web1, 12},
    };
    for (const auto& [control, caption] : entries) nameByCaption(control, Label1[caption]);
    nameByUnseenCaption(cat1, QStringLiteral("Form of address"));
    nameByUnseenCaption(cmbdd, QStringLiteral("Date of Birth: day"));
    nameByUnseenCaption(cmbmm, QStringLiteral("Date of Birth: month"));
    nameByUnseenCaption(txtyr, QStringLiteral("Date of Birth: year"));

    // The same pairing for the display captions, 13 to 25, without 16, the date hint. label32[8]
    // is the city and takes 23, label32[9] the country and takes 22, so the two sequences cross
    // here.
    const std::pair<QWidget*, int> shown[] = {
        {label32[0], 13}, {label32[2], 14}, {label32[3], 15}, {label32[4], 17}, {label32[5], 18},
        {label32[6], 19}, {label32[7], 20}, {t2, 21},         {label32[9], 22}, {label32[8], 23},
        {t1, 24},         {Label2, 25},
    };
    for (const auto& [value, caption] : shown) nameByCaption(value, Label1[caption]);
    nameByUnseenCaption(label32[1], QStringLiteral("Form of address"));

    const std::pair<QWidget*, const char*> buttons[] = {
        {Command1, "First Record"}, {Command2, "Previous Record"}, {Command3, "Next Record"},
        {Command4, "Last Record"},  {Command11, "Total Records"},
    };
    // Without this a screen reader would have only a caption such as "|<--" or ".." to read out.
    for (const auto& [button, name] : buttons) button->setAccessibleName(QLatin1String(name));
}

}  // namespace records
