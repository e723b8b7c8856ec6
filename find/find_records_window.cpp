/*
 * Runs the find dialog. The constructor builds the controls, but nothing can be found until Load
 * has opened connection_, seen to the find index and made finder_. From then on each change of the
 * text asks finder_ anew, puts the outcome into found_, the model behind the list, and makes its
 * first row current. Command1_Click passes the row id of the current row to the records window and
 * closes the dialog if the record could be shown.
 */
#include "find/find_records_window.h"

#include "common/data/contact_finder.h"
#include "common/data/error.h"
#include "common/data/modes.h"
#include "common/settings/install_settings.h"
#include "common/toolkit/accessibility.h"
#include "common/toolkit/fitted_text.h"
#include "common/toolkit/shell.h"
#include "common/toolkit/units.h"
#include "find/found_contacts.h"
#include "records/find_index_progress.h"
#include "records/form1.h"
#include "records/read_failure.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>

#include <algorithm>
#include <string_view>
#include <vector>

namespace find {
namespace {

using toolkit::place;

constexpr toolkit::ColorRef kCaptionText = 0x80FFFF;
const QString kErrorTitle = QStringLiteral("Error !");

QFont verdana(double points) { return toolkit::font(QStringLiteral("Verdana"), points, true); }

QPushButton* makeButton(QWidget* parent, const char* name, const QString& caption) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    // The & only marks the shortcut letter in the caption, so "&Show" gets the accessible name
    // "Show".
    button->setAccessibleName(QString(caption).remove(u'&'));
    button->setFont(verdana(9.75));
    return button;
}

// The keys that move in the list while the typing goes on in the box.
bool movesInList(int key) {
    return key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_PageUp || key == Qt::Key_PageDown;
}

// Column widths in twips, by FoundContacts::Column.
constexpr int kColumnWidths[FoundContacts::kColumnCount] = {930, 1900, 1150, 1100, 2150, 950};

}  // namespace

FindWindow::FindWindow(records::form1& records, const settings::InstallSettings& settings)
    : QDialog(nullptr), records_(records), settings_(settings) {
    setObjectName(QStringLiteral("FindWindow"));
    setWindowTitle(QStringLiteral("Find..."));
    setWindowIcon(toolkit::programIcon());
    // CustomizeWindowHint turns off the default title bar hints, so just the ones listed here
    // apply: no minimize, maximize or help button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    // The positions given to place() count on this size: Text1, the list and Command2 end at 8655,
    // leaving 120 at the right as at the left, and the buttons end at 5280, 120 above the bottom.
    setFixedSize(toolkit::px(8775), toolkit::px(5400));
    makeControls();
    // Colours List1 as well, so it has to come after makeControls. The public colour stands until
    // Load knows the mode.
    setModeColour(false);
    toolkit::fitCaptions(this);
}

// Defined here because the header only declares ContactFinder, and the unique_ptr needs the
// complete type to delete it.
FindWindow::~FindWindow() = default;

void FindWindow::makeControls() {
    Label1 = new QLabel(QStringLiteral("Enter Name, Phone, E-mail Or City"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setFont(verdana(9));
    toolkit::setForeColor(Label1, kCaptionText);
    place(Label1, 120, 180, 3900, 210);
    Text1 = new QLineEdit(this);
    Text1->setObjectName(QStringLiteral("Text1"));
    toolkit::nameByCaption(Text1, Label1);
    Text1->setFont(verdana(9));
    place(Text1, 120, 450, 8535, 315);
    makeList();
    Command1 = makeButton(this, "Command1", QStringLiteral("&Show"));
    // Enter in Text1 presses this button, so the best match can be opened without leaving the box.
    Command1->setDefault(true);
    place(Command1, 120, 4875, 1575, 405);
    Command2 = makeButton(this, "Command2", QStringLiteral("&Close"));
    place(Command2, 7080, 4875, 1575, 405);
    setTabOrder(Text1, List1);
    setTabOrder(List1, Command1);
    setTabOrder(Command1, Command2);

    // Only Text1 is watched; keys pressed while another control has the focus take their usual
    // way.
    Text1->installEventFilter(this);
    connect(Text1, &QLineEdit::textChanged, this, &FindWindow::Text1_Change);
    connect(List1, &QTreeView::doubleClicked, this, &FindWindow::Command1_Click);
    connect(Command1, &QPushButton::clicked, this, &FindWindow::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &QDialog::close);
}

void FindWindow::makeList() {
    // The model belongs to the window, which deletes it; the view does not take it over.
    found_ = new FoundContacts(this);
    List1 = new QTreeView(this);
    List1->setObjectName(QStringLiteral("List1"));
    List1->setAccessibleName(QStringLiteral("Records Found"));
    List1->setModel(found_);
    List1->setRootIsDecorated(false);
    List1->setItemsExpandable(false);
    List1->setUniformRowHeights(true);
    List1->setAllColumnsShowFocus(true);
    List1->setSelectionMode(QAbstractItemView::SingleSelection);
    List1->setSelectionBehavior(QAbstractItemView::SelectRows);
    List1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    List1->setFont(verdana(9));
    List1->header()->setFont(verdana(9));
    List1->header()->setSectionsMovable(false);
    // Comes after setModel, since the header has no sections to size before that. The widths add
    // up to 8180 of the list's 8535, which leaves 355 for the frame and a scroll bar.
    for (int column = 0; column < FoundContacts::kColumnCount; ++column)
        List1->setColumnWidth(column, toolkit::px(kColumnWidths[column]));
    toolkit::setForeColor(List1, kCaptionText);
    place(List1, 120, 885, 8535, 3870);
}

void FindWindow::setModeColour(bool personal) {
    const toolkit::ColorRef colour = personal ? records::kPersonalColor : records::kPublicColor;
    for (QWidget* widget : std::initializer_list<QWidget*>{this, List1}) toolkit::setBackColor(widget, colour);
}

bool FindWindow::Load() {
    // Read once, so that the colour shown and the table searched belong to the same mode.
    const modes::Mode mode = records_.currentMode();
    setModeColour(mode == modes::Mode::Personal);
    try {
        connection_.open(settings_.connectionString(modes::kBothTablesDataSource));
        const std::string_view table = modes::tableOf(mode);
        // Rows stored since the records window loaded (an import) may have left work for it.
        if (!records::makeFindIndexWithProgress(&records_, connection_, table)) return false;
        // Made last, so finder_ is still null whenever this first Load returns false, and
        // Text1_Change then does nothing.
        finder_ = std::make_unique<data::ContactFinder>(connection_, table);
    } catch (const data::Error& e) {
        sayFailure(e);
        return false;
    }
    toolkit::centreOnScreen(this);
    Text1->setFocus();
    return true;
}

// Estimates the row height from the font. With a list 258 pixels high, a header of 24 and text of
// 16, (258 - 24) / 18 gives 13 rows and a limit of 26. A list too low for one row still gives 2.
std::size_t FindWindow::listLimit() const {
    const int rowHeight = List1->fontMetrics().height() + 2;
    const int shown = (List1->height() - List1->header()->sizeHint().height()) / rowHeight;
    return static_cast<std::size_t>(2 * std::max(shown, 1));
}

void FindWindow::Text1_Change() {
    if (!finder_) return;  // Load found nothing to find in
    std::vector<data::FoundContact> found;
    try {
        found = finder_->find(Text1->text().toStdString(), listLimit());
    } catch (const data::Error& e) {
        // Emptied before the message, so that the matches of an earlier text do not stay under the
        // new one and cannot be picked.
        found_->show({});
        sayFailure(e);
        return;
    }
    found_->show(std::move(found));
    // The model reset in show() leaves no current row, and without one Command1_Click does
    // nothing. With no matches it stays that way.
    if (found_->rowCount() > 0) List1->setCurrentIndex(found_->index(0, 0));
}

void FindWindow::Command1_Click() {
    const QModelIndex current = List1->currentIndex();
    if (!current.isValid()) return;
    if (!records_.showFound(found_->rowId(current.row()))) {
        Text1_Change();  // gone meanwhile: the list as the table is now
        return;
    }
    close();
}

// Passes the moving keys from Text1 to the list while the focus stays in the box. Returning true
// keeps Text1 from handling the same key too; other events go on to QDialog's filter.
bool FindWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Text1 && event->type() == QEvent::KeyPress &&
        movesInList(static_cast<QKeyEvent*>(event)->key())) {
        QCoreApplication::sendEvent(List1, event);
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void FindWindow::sayFailure(const data::Error& e) {
    toolkit::shell().messageBox(records::readFailureText(e, QStringLiteral("The Records Could Not Be Searched: ")),
                                kErrorTitle, toolkit::Icon::Critical);
}

}  // namespace find
