#include "records/form1.h"

#include "common/data/connection.h"
#include "common/data/error.h"
#include "common/data/recordset.h"
#include "common/toolkit/clock_text.h"
#include "common/toolkit/events.h"
#include "common/toolkit/multi_line_box.h"
#include "common/toolkit/shell.h"
#include "common/toolkit/shortcut_guard.h"
#include "common/toolkit/system_menu.h"
#include "common/toolkit/units.h"

#include <QAction>
#include <QCloseEvent>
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

const QString kLoadFileMessage =
    QStringLiteral("Could Not Find The File address.mdb or Remove ReadOnly in address.mdb Properties !");
const QString kLoadTableMessage = QStringLiteral("Microsoft Jet Database Engine Cannot Find The Input Table !");

QString fieldText(const data::Recordset& rs, int index) {
    return QString::fromStdString(rs.field(index).text());
}

QDate fieldDate(const data::Recordset& rs, int index) {
    const data::Date d = rs.field(index).date();
    return QDate(d.year, d.month, d.day);
}

QGroupBox* makeFrame(QWidget* parent, const char* name) {
    auto* frame = new QGroupBox(parent);
    frame->setObjectName(QLatin1String(name));
    toolkit::setBackColor(frame, kPublicColor);
    return frame;
}

QLabel* makeLabel(QWidget* parent, const QString& name, const QString& caption) {
    auto* label = new QLabel(caption, parent);
    label->setObjectName(name);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

// A caption label: transparent, light green text, sized to its text.
QLabel* makeCaption(QWidget* parent, int index, const QString& caption, int left, int top) {
    QLabel* label = makeLabel(parent, QStringLiteral("Label1(%1)").arg(index), caption);
    toolkit::setTransparent(label);
    toolkit::setForeColor(label, kCaptionText);
    placeAutoSized(label, left, top);
    label->resize(label->width(), toolkit::px(210));
    return label;
}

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

QLineEdit* makeBox(QWidget* parent, const char* name, int maxLength) {
    auto* box = new QLineEdit(parent);
    box->setObjectName(QLatin1String(name));
    box->setMaxLength(maxLength);
    return box;
}

toolkit::MultiLineBox* makeMultiLineBox(QWidget* parent, const char* name, int maxLength) {
    auto* box = new toolkit::MultiLineBox(parent);
    box->setObjectName(QLatin1String(name));
    box->setMaxLength(maxLength);
    box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    return box;
}

QComboBox* makeList(QWidget* parent, const char* name, bool editable) {
    auto* list = new QComboBox(parent);
    list->setObjectName(QLatin1String(name));
    list->setEditable(editable);
    return list;
}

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
    int index;
    const char* text;
    int left;
    int top;
};
constexpr Caption kCaptions[] = {
    {13, "Record No", 120, 240},   {14, "Name", 120, 720},          {15, "Date of Birth", 120, 1200},
    {16, "(dd/mm/yyyy)", 120, 1440}, {17, "Age", 120, 1680},        {18, "Sex", 120, 2160},
    {19, "Phone Number", 120, 2640}, {20, "Mobile Number", 120, 3120}, {21, "Address", 3960, 240},
    {23, "City", 3960, 1200},      {22, "Country", 3960, 1680},     {24, "E-mail id", 3960, 2160},
    {25, "Webpage", 3960, 2880},
};

}  // namespace

form1::form1(const settings::InstallSettings& settings, QWidget* parent)
    : QMainWindow(parent), settings_(settings) {
    setObjectName(QStringLiteral("form1"));
    setWindowTitle(QStringLiteral("Public Quillory !"));
    setWindowIcon(QIcon(QStringLiteral(":/records/images/quillory.png")));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFont(toolkit::font(QStringLiteral("Verdana"), 9, true));
    toolkit::setBackColor(this, kPublicColor);

    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("client"));
    client->setFixedSize(toolkit::px(8865), toolkit::px(4980));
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
    Timer1->setInterval(400);

    counter_ = std::make_unique<credits::RecordCounter>(settings_, *this, *Label15);
    wireEvents();
    setFixedSize(sizeHint());
}

form1::~form1() = default;

void form1::buildImageList() {
    const QColor mask = toolkit::colorFromRef(0xC0C0C0);
    for (const char* key : {"add", "sav", "del", "chpass", "login", "time"})
        ImageList1.add(QLatin1String(key), QPixmap(QStringLiteral(":/records/images/%1.png").arg(key)), mask);
}

void form1::buildToolbar(QWidget* client) {
    using Style = toolkit::Toolbar::Style;
    Toolbar1 = new toolkit::Toolbar(client, ImageList1);
    Toolbar1->setObjectName(QStringLiteral("Toolbar1"));
    place(Toolbar1, 0, 0, 8895, 570);
    Toolbar1->addButton(QStringLiteral("add"), 1, QStringLiteral("Add a New Record"), Style::Push);
    Toolbar1->addButton(QStringLiteral("sav"), 2, QStringLiteral("Save The Current Record"), Style::Push)
        ->setEnabled(false);
    Toolbar1->addButton(QStringLiteral("del"), 3, QStringLiteral("Delete The Current Record"), Style::Push);
    Toolbar1->addButton(QString(), 0, QString(), Style::Separator);
    Toolbar1->addButton(QStringLiteral("login"), 5, QStringLiteral("Login To Personal Mode"), Style::Push);
    Toolbar1->addButton(QString(), 0, QString(), Style::Separator);
    Toolbar1->addButton(QStringLiteral("time"), 6, QStringLiteral("Current Date/Time"), Style::Check)
        ->setChecked(true);
    Toolbar1->addButton(QStringLiteral("chpass"), 4, QStringLiteral("Change Password"), Style::Push)->hide();
    Toolbar1->arrange();

    Frame4 = new QGroupBox(Toolbar1);
    Frame4->setObjectName(QStringLiteral("Frame4"));
    place(Frame4, 3720, -40, 4815, 550);
    const QFont clockFont = toolkit::font(QStringLiteral("Verdana"), 15.75, false);
    Label18 = makeLabel(Frame4, QStringLiteral("Label18"), QStringLiteral("DATE"));
    Label19 = makeLabel(Frame4, QStringLiteral("Label19"), QStringLiteral("TIME"));
    for (QLabel* label : {Label18, Label19}) {
        label->setFont(clockFont);
        toolkit::setForeColor(label, kClockText);
    }
    placeAutoSized(Label18, 360, 135);
    placeAutoSized(Label19, 2640, 135);
}

void form1::buildActionButtons(QWidget* client) {
    Frame2 = makeFrame(client, "Frame2");
    place(Frame2, 7360, 615, 1455, 4310);
    const QFont font = toolkit::font(QStringLiteral("Verdana"), 9.75, true);
    struct Spec {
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
        place(*s.button, 120, s.top, 1215, s.height);
    }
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
    Label17 = makeLabel(Frame3, QStringLiteral("Label17"), QStringLiteral("an"));
    placeAutoSized(Label17, 5160, 360);
    for (QLabel* hidden : {Label45, Label15, Label17}) hidden->hide();
}

void form1::buildDisplayFrame(QWidget* client) {
    Frame5 = makeFrame(client, "Frame5");
    place(Frame5, 25, 620, 7335, 3540);
    for (const Caption& c : kCaptions) Label1[c.index] = makeCaption(Frame5, c.index, QLatin1String(c.text), c.left, c.top);
    Label1[16]->setFont(toolkit::font(QStringLiteral("Verdana"), 8.25, true));
    Label1[16]->adjustSize();

    struct Spec {
        int left, top, width;
    };
    const Spec values[10] = {{1560, 240, 570},  {1080, 720, 570},  {1680, 720, 2130}, {1680, 1200, 1650},
                             {1680, 1680, 570}, {1680, 2160, 1050}, {1680, 2640, 2130}, {1680, 3120, 2205},
                             {4920, 1200, 2325}, {4920, 1680, 2325}};
    for (int i = 0; i < 10; ++i) {
        label32[i] = makeLabel(Frame5, QStringLiteral("label32(%1)").arg(i), QString());
        place(label32[i], values[i].left, values[i].top, values[i].width, 210);
    }
    label32[0]->setAlignment(Qt::AlignHCenter | Qt::AlignTop);

    t2 = new toolkit::MultiLineBox(Frame5);
    t2->setObjectName(QStringLiteral("t2"));
    place(t2, 4920, 240, 2295, 855);
    t1 = new toolkit::MultiLineBox(Frame5);
    t1->setObjectName(QStringLiteral("t1"));
    t1->setReadOnly(true);
    place(t1, 4920, 2040, 2295, 735);
    for (toolkit::MultiLineBox* box : {t1, t2}) {
        box->setFrameShape(QFrame::NoFrame);
        box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }

    Label2 = makeLabel(Frame5, QStringLiteral("Label2"), QString());
    Label2->setWordWrap(true);
    Label2->setCursor(QCursor(QPixmap(QStringLiteral(":/records/images/hand.png")), 12, 1));
    place(Label2, 4920, 2880, 2295, 615);

    // The design colours; every Load or login replaces the background before the window shows.
    for (QLabel* label : label32) {
        toolkit::setBackColor(label, kDesignValueBack);
        toolkit::setForeColor(label, kValueText);
    }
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
    place(Frame1, 25, 620, 7335, 3540);
    for (const Caption& c : kCaptions) {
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
    rec1->setEnabled(false);

    struct MultiBox {
        toolkit::MultiLineBox** box;
        const char* name;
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
    cat1->setCurrentIndex(-1);
    place(cat1, 840, 720, 855, 315);
    cmbdd = makeList(Frame1, "cmbdd", false);
    place(cmbdd, 1680, 1200, 735, 315);
    cmbmm = makeList(Frame1, "cmbmm", false);
    place(cmbmm, 2400, 1200, 855, 315);

    // The Tab key's way through an entry, on to Update and Cancel.
    QWidget* const tabOrder[] = {rec1, cat1,  tnam, cmbdd, cmbmm, txtyr,  tph,      mob1,    tadd1,
                                 tcty, tcry, tem1, web1,  tage,  cmbsex, Command8, Command9};
    for (std::size_t i = 1; i < std::size(tabOrder); ++i) QWidget::setTabOrder(tabOrder[i - 1], tabOrder[i]);

    const QFont entryFont = toolkit::font(QStringLiteral("Verdana"), 8.25, true);
    for (QWidget* w : std::initializer_list<QWidget*>{rec1, cat1, tnam, cmbdd, cmbmm, txtyr, tage, cmbsex, tph,
                                                       mob1, tadd1, tcty, tcry, tem1, web1})
        w->setFont(entryFont);

    Frame1->hide();
    Frame5->raise();
}

void form1::buildMenus() {
    rec = menuBar()->addMenu(QStringLiteral("&Record"));
    rec->setObjectName(QStringLiteral("rec"));
    addn = makeItem(rec, "addn", QStringLiteral("&Add New"), QKeySequence(Qt::CTRL | Qt::Key_A));
    edt = makeItem(rec, "edt", QStringLiteral("&Modify"), QKeySequence(Qt::CTRL | Qt::Key_M));
    del = makeItem(rec, "del", QStringLiteral("&Delete"), QKeySequence(Qt::CTRL | Qt::Key_D));
    fnd = makeItem(rec, "fnd", QStringLiteral("&Search"), QKeySequence(Qt::CTRL | Qt::Key_S));
    rec->addSeparator()->setObjectName(QStringLiteral("sep1"));
    login = makeItem(rec, "login", QStringLiteral("L&ogin To Personal Mode"), QKeySequence(Qt::CTRL | Qt::Key_O));
    rec->addSeparator()->setObjectName(QStringLiteral("sep2"));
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

    cred = menuBar()->addAction(QStringLiteral("Cred&its"));
    cred->setObjectName(QStringLiteral("cred"));

    shortcuts_ = new toolkit::ShortcutGuard(
        this, {addn, edt, del, fnd, login, exit, mfirst, mpre, mnext, mlast, vtrem, chpass});
}

void form1::wireEvents() {
    connect(Toolbar1, &toolkit::Toolbar::buttonClick, this, &form1::Toolbar1_ButtonClick);
    connect(Timer1, &QTimer::timeout, this, &form1::Timer1_Timer);

    const std::pair<QPushButton*, void (form1::*)()> clicks[] = {
        {Command1, &form1::Command1_Click},   {Command2, &form1::Command2_Click},
        {Command3, &form1::Command3_Click},   {Command4, &form1::Command4_Click},
        {Command5, &form1::Command5_Click},   {Command6, &form1::Command6_Click},
        {Command7, &form1::Command7_Click},   {Command8, &form1::Command8_Click},
        {Command9, &form1::Command9_Click},   {Command10, &form1::Command10_Click},
        {Command11, &form1::Command11_Click}, {Command12, &form1::Command12_Click},
    };
    for (const auto& [button, handler] : clicks) connect(button, &QPushButton::clicked, this, handler);

    // A menu item acts only while the button it stands for is enabled.
    const std::pair<QAction*, QPushButton*> guarded[] = {
        {addn, Command5}, {edt, Command6}, {del, Command7}, {fnd, Command12}, {exit, Command10},
        {mfirst, Command1}, {mpre, Command2}, {mnext, Command3}, {mlast, Command4},
    };
    for (const auto& [item, button] : guarded) {
        connect(item, &QAction::triggered, button, [button = button] {
            if (button->isEnabled()) button->click();  // false too while its frame is disabled
        });
    }
    connect(login, &QAction::triggered, this, &form1::login_Click);
    connect(vtrem, &QAction::triggered, this, &form1::vtrem_Click);
    connect(chpass, &QAction::triggered, this, &form1::chpass_Click);
    connect(cred, &QAction::triggered, this, &form1::cred_Click);
    toolkit::onClick(Label2, [this] { Label2_Click(); });
    toolkit::onMouseMove(Label2, [this] { Label2_MouseMove(); });
    for (int i = 0; i < static_cast<int>(label32.size()); ++i) {
        toolkit::onMouseMove(label32[i], [this, i] { label32_MouseMove(i); });
    }
}

bool form1::showWindow() {
    const bool first = !loaded_;
    if (first) {
        loaded_ = true;
        Load();
    }
    if (ended_) return false;
    if (first) toolkit::centreOnScreen(this);  // later shows keep where the user put it
    show();
    activateWindow();  // no window manager may be there to do it
    return true;
}

void form1::Load() {
    Frame5->raise();
    fillDateLists();
    try {
        openModeTable();
        movefields();
    } catch (const data::Error& e) {
        reportLoadFailure(e.number());  // other numbers: the window goes on with what was filled
        if (ended_) return;
    }
    startClock();
    try {
        counter_->count11();
    } catch (const data::Error&) {
        // the count keeps its previous value; the window stays usable
    }
}

void form1::fillDateLists() {
    if (cmbdd->count() > 0) return;
    for (int day = 1; day <= 31; ++day) cmbdd->addItem(QStringLiteral(" %1").arg(day));
    cmbmm->addItems({"JAN", "FEB", "MAR", "APR", "MAY", "JUN", "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"});
    cmbdd->setCurrentIndex(-1);
    cmbmm->setCurrentIndex(-1);
}

void form1::openModeTable() {
    cn_ = std::make_unique<data::Connection>();
    rs_ = std::make_unique<data::Recordset>();  // the previous pair is released here
    toolkit::ToolbarButton* button5 = Toolbar1->button(5);
    if (Label45->text() == QLatin1String("10")) {
        cn_->open(settings_.connectionString("reminder"));
        rs_->open("Select * from reminder", *cn_);
        button5->setImage(5);
        chpass->setVisible(false);
        button5->setToolTip(QStringLiteral("Login To Personal Mode"));
        setDisplayColor(kPublicColor);
    } else {
        // the login has set the colours
        cn_->open(settings_.connectionString("personal"));
        rs_->open("Select * from personal", *cn_);
        button5->setImage(4);
        chpass->setVisible(true);
        button5->setToolTip(QStringLiteral("Change Password"));
    }
}

void form1::setDisplayColor(toolkit::ColorRef color) {
    for (QLabel* label : label32) toolkit::setBackColor(label, color);
    for (QWidget* w : std::initializer_list<QWidget*>{Label2, t1, t2}) toolkit::setBackColor(w, color);
}

void form1::reportLoadFailure(long long number) {
    switch (number) {
    case data::kCannotOpen: endProgram(kLoadFileMessage); break;
    case data::kTableNotFound: endProgram(kLoadTableMessage); break;
    case data::kNoCurrentRow:
        clearfield();
        toolkit::shell().messageBox(QStringLiteral("No Records To List !"), QStringLiteral("Records !"),
                                    toolkit::Icon::Information);
        break;
    default: break;
    }
}

void form1::endProgram(const QString& message) {
    toolkit::shell().messageBox(message, QStringLiteral("Error !"), toolkit::Icon::Critical);
    ended_ = true;
    hide();
    Timer1->stop();
    toolkit::shell().endNow(1);
}

void form1::startClock() {
    Toolbar1->button(7)->setChecked(true);
    Timer1->start();
    Label18->setText(toolkit::dateText(toolkit::shell().today(), toolkit::DatePattern::DayMonthYear));
    Label18->adjustSize();
    Timer1_Timer();
}

void form1::movefields() {
    const data::Recordset& rs = *rs_;
    const QString mdy = toolkit::dateText(fieldDate(rs, 2), toolkit::DatePattern::MonthDayYear);
    cmbmm->setCurrentIndex(mdy.mid(0, 2).toInt() - 1);
    cmbdd->setCurrentIndex(mdy.mid(3, 2).toInt() - 1);
    txtyr->setText(mdy.right(4));

    label32[0]->setText(fieldText(rs, 0));
    label32[2]->setText(fieldText(rs, 1));
    label32[3]->setText(toolkit::dateText(fieldDate(rs, 2), toolkit::DatePattern::DayMonthYear));
    label32[4]->setText(fieldText(rs, 3));
    label32[5]->setText(fieldText(rs, 4));
    label32[6]->setText(fieldText(rs, 5));
    label32[7]->setText(fieldText(rs, 6));
    t2->setText(fieldText(rs, 7));
    label32[8]->setText(fieldText(rs, 8));
    label32[9]->setText(fieldText(rs, 9));
    t1->setText(fieldText(rs, 10));
    Label2->setText(fieldText(rs, 11));
    label32[1]->setText(fieldText(rs, 12));
}

void form1::clearfield() {
    for (QLineEdit* box : {tnam, tage, cmbsex, rec1, tcty, tcry, tph, txtyr, mob1}) box->clear();
    for (toolkit::MultiLineBox* box : {tadd1, tem1, web1}) box->clear();
    cmbdd->setCurrentIndex(-1);
    cmbmm->setCurrentIndex(-1);
    for (QLabel* label : label32) label->clear();
    t2->clear();
    t1->clear();
    Label2->clear();
}

void form1::noclose() { toolkit::TrimSystemMenu(this, true); }

void form1::close1() {
    toolkit::TrimSystemMenu(this, false);
    toolkit::resetSystemMenu(this);
}

void form1::Timer1_Timer() {
    Label19->setText(toolkit::timeText(toolkit::shell().now()));
    Label19->adjustSize();
}

void form1::Toolbar1_ButtonClick(toolkit::ToolbarButton* button) {
    if (Toolbar1->button(7)->pressed()) {
        Timer1->start();
        Label18->setText(toolkit::dateText(toolkit::shell().today(), toolkit::DatePattern::DayMonthYear));
        Frame4->show();
        Timer1_Timer();
    } else {
        Frame4->hide();
        Label18->setText(QStringLiteral("DATE"));
        Timer1->stop();
        Label19->setText(QStringLiteral("TIME"));
    }
    Label18->adjustSize();
    Label19->adjustSize();

    if (button->key() == QLatin1String("add")) Command5->click();
    else if (button->key() == QLatin1String("sav")) Command8->click();
    else if (button->key() == QLatin1String("del")) Command7->click();

    if (button->image() == 4) chpass_Click();
    else if (button->image() == 5) login_Click();
}

// Browsing: first, previous, next, last.
void form1::Command1_Click() {}
void form1::Command2_Click() {}
void form1::Command3_Click() {}
void form1::Command4_Click() {}

// Editing: Add New, Modify, Delete, Update, Cancel.
void form1::Command5_Click() {}
void form1::Command6_Click() {}
void form1::Command7_Click() {}
void form1::Command8_Click() {}
void form1::Command9_Click() {}

void form1::Command10_Click() { Exit(); }

void form1::Command11_Click() {
    try {
        counter_->count1();
    } catch (const data::Error&) {
        // the count keeps its previous value
    }
}

// Search window.
void form1::Command12_Click() {}

// Opening the record's web page.
void form1::Label2_Click() {}

// A long value that does not fit its label can still be read whole.
void form1::Label2_MouseMove() { Label2->setToolTip(Label2->text()); }

void form1::label32_MouseMove(int index) { label32[index]->setToolTip(label32[index]->text()); }

// Login to personal mode, and the way back.
void form1::login_Click() {}

// Today's birthdays.
void form1::vtrem_Click() {}

// Change of password.
void form1::chpass_Click() {}

// Credits window.
void form1::cred_Click() {}

void form1::Exit() {
    if (exiting_) return;  // the unload below raises QueryUnload, which comes back here
    exiting_ = true;
    for (QWidget* window : {form6.data(), form4.data(), Form2.data()})
        if (window) toolkit::unload(window);
    Timer1->stop();
    toolkit::unload(this);
}

void form1::closeEvent(QCloseEvent* event) {
    if (toolkit::refuseClose(this)) {
        event->ignore();
        return;
    }
    Exit();
    event->accept();
}

}  // namespace records
