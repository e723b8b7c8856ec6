/*
 * Looks records up by number in one table and shows the details of the one selected. Load opens
 * the connection and sets the window's colours, and from then on the back colours of Label1 and
 * Label4(0) decide which table a search reads. Command1_Click clears the last result and starts a
 * walk held in walk_; listSlice reads it in short slices, nextSlice_ brings control back from the
 * event loop between them, and endListing writes the result line. The walk fills found_ with
 * bookmarks that are later used on details_, so both are opened on the same table and clear1 drops
 * them together.
 */
#include "search/form6.h"

#include "common/data/error.h"
#include "common/data/modes.h"
#include "common/data/recordset.h"
#include "common/settings/install_settings.h"
#include "common/toolkit/accessibility.h"
#include "common/toolkit/box_events.h"
#include "common/toolkit/database_messages.h"
#include "common/toolkit/fitted_text.h"
#include "common/toolkit/multi_line_box.h"
#include "common/toolkit/shell.h"
#include "common/toolkit/spoken.h"
#include "common/toolkit/units.h"
#include "records/form1.h"
#include "records/key_rules.h"

#include <QCloseEvent>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTimer>

#include <algorithm>

namespace search {
namespace {

using toolkit::place;

constexpr toolkit::ColorRef kCaptionText = 0x80FFFF;
constexpr int kDesignedNumberLength = 4;
// The clock of a listing's slice is read once in so many rows.
constexpr int kRowsPerClockRead = 256;

QFont verdana(double points) { return toolkit::font(QStringLiteral("Verdana"), points, true); }

QLabel* makeCaption(QWidget* parent, const QString& name, const QString& caption) {
    auto* label = new QLabel(caption, parent);
    label->setObjectName(name);
    label->setFont(verdana(9));
    toolkit::setForeColor(label, kCaptionText);
    return label;
}

template <typename Box>
Box* makeDetailBox(QWidget* parent, const char* name, QLabel* caption) {
    auto* box = new Box(parent);
    box->setObjectName(QLatin1String(name));
    toolkit::nameByCaption(box, caption);
    box->setReadOnly(true);  // locked
    box->setFont(verdana(8.25));
    toolkit::setBackColor(box, 0xFFFFFF);
    toolkit::setForeColor(box, 0x000000);
    return box;
}

// Key filter for Text1: gives back the character to take, or nothing to refuse it. "*" and Enter
// are let through before the rule is asked, since the rule covers only digits and backspace and
// would not know them.
std::optional<char32_t> takeNumberCharacter(char32_t typed) {
    constexpr char32_t kEnter = 13;  // never typed: it presses the default button
    if (typed == U'*' || typed == kEnter) return typed;
    static const records::KeyRule rule{records::kDigits | records::kBackspace, records::CaseChange::None, true};
    const records::KeyDecision decision = records::decideKey(rule, typed);
    if (decision.beep) toolkit::shell().beep();
    return decision.taken;
}

// Nothing typed changes a locked box; the copy key still copies its selected text.
std::optional<char32_t> takeCopyKeyOnly(char32_t typed) {
    constexpr char32_t kCopy = 3;
    return typed == kCopy ? std::optional<char32_t>(typed) : std::nullopt;
}

// The mode is read back from the colour, so setModeColour has to set exactly kPersonalColor; a
// widget of another colour counts as Public.
bool isPersonalColour(const QWidget* widget) { return toolkit::backColor(widget) == records::kPersonalColor; }

std::string_view tableByColour(const QWidget* widget) {
    return modes::tableOf(isPersonalColour(widget) ? modes::Mode::Personal : modes::Mode::Public);
}

}  // namespace

// The order of the calls matters: the detail captions are children of the Frame1 that makeFrames
// creates, and installTypingRules connects widgets from all three makers.
form6::form6(const records::form1& records, const settings::InstallSettings& settings)
    : QDialog(nullptr), records_(records), settings_(settings) {
    setObjectName(QStringLiteral("form6"));
    setWindowTitle(QStringLiteral("Search..."));
    setWindowIcon(toolkit::programIcon());
    // CustomizeWindowHint drops the default title bar hints, so the window asks only for the
    // title, system menu and close button named here.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(toolkit::px(7455), toolkit::px(5535));
    makeEntryRow();
    makeFrames();
    makeDetailBoxes();
    installTypingRules();
    setModeColour(false);  // the design-time colour
    toolkit::fitCaptions(this);
    nextSlice_ = new QTimer(this);
    nextSlice_->setSingleShot(true);
    // A zero interval fires as soon as the event loop has handled what is waiting, so clicks and
    // repaints get their turn between two slices. Being single-shot, it must be started again for
    // each further slice.
    nextSlice_->setInterval(0);
    connect(nextSlice_, &QTimer::timeout, this, &form6::continueListing);
}

void form6::makeEntryRow() {
    Label4[9] = makeCaption(this, QStringLiteral("Label4(9)"), QStringLiteral("Enter Record Number"));
    place(Label4[9], 360, 240, 2115, 210);
    Text1 = new QLineEdit(this);
    Text1->setObjectName(QStringLiteral("Text1"));
    toolkit::nameByCaption(Text1, Label4[9]);
    Text1->setMaxLength(kDesignedNumberLength);
    Text1->setFont(verdana(9));
    place(Text1, 2640, 240, 855, 315);
    Command1 = new QPushButton(QStringLiteral("Search"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setAccessibleName(QStringLiteral("Search"));
    Command1->setFont(verdana(9.75));
    Command1->setDefault(true);
    place(Command1, 3720, 240, 975, 375);
    Text5 = new QLineEdit(QStringLiteral("Text5"), this);
    Text5->setObjectName(QStringLiteral("Text5"));
    Text5->setAccessibleName(QStringLiteral("Date of Birth"));
    place(Text5, 5280, 240, 1695, 285);
    Text5->hide();
    Label4[10] = makeCaption(this, QStringLiteral("Label4(10)"),
                             QStringLiteral("Enter * in Record Number Field To Search All The Records"));
    place(Label4[10], 360, 720, 5730, 210);
}

void form6::makeFrames() {
    Frame2 = new QGroupBox(this);
    Frame2->setObjectName(QStringLiteral("Frame2"));
    place(Frame2, 120, 960, 7215, 4265);
    found_ = new FoundRecords(this);
    List1 = new QListView(Frame2);
    List1->setObjectName(QStringLiteral("List1"));
    List1->setAccessibleName(QStringLiteral("Records Found"));
    // setModel gives the view a new selection model. installTypingRules connects to that one, so
    // it has to run later, and another setModel call would lose the connection.
    List1->setModel(found_);
    List1->setUniformItemSizes(true);  // a long listing stays quick to scroll
    List1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    List1->setFont(verdana(9.75));
    toolkit::setForeColor(List1, kCaptionText);
    place(List1, 150, 240, 3015, 3900);
    toolkit::startAtFirstEntry(List1);
    Frame1 = new QGroupBox(Frame2);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    place(Frame1, 3240, 120, 3855, 4030);
    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setFrameShape(QFrame::Box);
    Label1->setFont(verdana(9.75));
    toolkit::setForeColor(Label1, kCaptionText);
    place(Label1, 0, 5280, 7695, 375);
}

void form6::makeDetailBoxes() {
    struct Caption {
        const char* text;
        int top, width;
    };
    static constexpr Caption captions[] = {
        {"Name", 240, 570},    {"DOB", 600, 450},  {"Sex", 960, 375},     {"Phone", 1320, 615},   {"Mobile", 1680, 645},
        {"Address", 2040, 795}, {"City", 2640, 390}, {"Country", 3000, 780}, {"Email Id", 3360, 810},
    };
    for (int i = 0; i < 9; ++i) {
        Label4[i] = makeCaption(Frame1, QStringLiteral("Label4(%1)").arg(i), QLatin1String(captions[i].text));
        place(Label4[i], 240, captions[i].top, captions[i].width, 210);
    }
    struct Box {
        QLineEdit** box;
        const char* name;
        int caption, top, width;
    };
    // Each row points at the member to fill, and its caption number indexes Label4. The numbers
    // jump from 4 to 6 because caption 5, the address, belongs to Text8, made below with Text2.
    const Box boxes[] = {
        {&Text3, "Text3", 0, 240, 2535},   {&Text4, "Text4", 1, 600, 1335},   {&Text6, "Text6", 2, 960, 855},
        {&Text7, "Text7", 3, 1320, 2535},  {&Text11, "Text11", 4, 1680, 2535}, {&Text9, "Text9", 6, 2640, 2535},
        {&Text10, "Text10", 7, 3000, 2535},
    };
    for (const Box& b : boxes) {
        *b.box = makeDetailBox<QLineEdit>(Frame1, b.name, Label4[b.caption]);
        place(*b.box, 1200, b.top, b.width, 285);
    }
    // Text8 and Text2 are children of the window, so their places add up the offsets of both
    // frames. For Text8 the left is 120 + 3240 + 1200 = 4560 and the top 960 + 120 + 2040 = 3120,
    // level with the Address caption; Text2 uses 3360 for the last term and gets 4440.
    Text8 = makeDetailBox<toolkit::MultiLineBox>(this, "Text8", Label4[5]);
    place(Text8, 4560, 3120, 2535, 525);
    Text2 = makeDetailBox<toolkit::MultiLineBox>(this, "Text2", Label4[8]);
    place(Text2, 4560, 4440, 2535, 525);
    for (toolkit::MultiLineBox* box : {Text8, Text2}) {
        box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        box->raise();  // they lie over Frame2, which was made before them
    }
    setTabOrder(Text1, Command1);
}

void form6::installTypingRules() {
    toolkit::onKeyPress(Text1, takeNumberCharacter);
    for (toolkit::MultiLineBox* box : {Text8, Text2}) toolkit::onKeyPress(box, takeCopyKeyOnly);
    // The result line belongs to the number that was searched for, so a change of the text clears
    // it.
    connect(Text1, &QLineEdit::textChanged, Label1, &QLabel::clear);
    connect(Command1, &QPushButton::clicked, this, &form6::Command1_Click);
    // currentChanged comes for arrow keys as well as mouse clicks, so the details follow the
    // keyboard too.
    connect(List1->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) { List1_Click(current); });
}

// The count is taken from the caption of Label15. toLongLong gives 0 for an empty text or one that
// is not a number, so both mean no records: " 12 " gives true, "" gives false.
bool form6::hasRecordsToSearch(const records::form1& records) {
    return records.Label15->text().trimmed().toLongLong() > 0;
}

void form6::search1(const records::form1& records) {
    if (hasRecordsToSearch(records)) return;
    toolkit::shell().messageBox(QStringLiteral("No Records To Search !"), QStringLiteral("No Records !"),
                                toolkit::Icon::Information);
}

void form6::Load() {
    // The mode comes from the exact title of the records window; with a different title the search
    // reads the Public table.
    const bool personal = records_.windowTitle() == QLatin1String("Personal Quillory !");
    setModeColour(personal);
    toolkit::centreOnScreen(this);
    Text1->setFocus();
    try {
        // An error in this block does not stop the window from being shown. fitNumberLength sets
        // the new limit only after its last row, so a failure before that leaves Text1 at the four
        // characters it was made with.
        connection_.open(settings_.connectionString(modes::kBothTablesDataSource));
        fitNumberLength(modes::tableOf(personal ? modes::Mode::Personal : modes::Mode::Public));
    } catch (const data::Error& e) {
        showDataFailure(e.number());
    }
}

// Label1 and Label4(0) must both be coloured here, and alike: Command1_Click picks the table from
// one or the other, depending on what was typed.
void form6::setModeColour(bool personal) {
    const toolkit::ColorRef colour = personal ? records::kPersonalColor : records::kPublicColor;
    for (QWidget* widget : std::initializer_list<QWidget*>{Frame1, this, Frame2, List1, Label1})
        toolkit::setBackColor(widget, colour);
    for (QLabel* label : Label4) toolkit::setBackColor(label, colour);
}

// Four characters as designed; more when the table already holds longer record numbers,
// so that every record can be found by its number.
void form6::fitNumberLength(std::string_view table) {
    data::Recordset rows;
    rows.open(modes::selectAllFrom(table), connection_);
    qsizetype longest = kDesignedNumberLength;
    for (; !rows.eof(); rows.moveNext()) {
        const data::Value recNo = rows.field(0);
        // The text is turned into a QString before it is measured, so the length is in characters
        // as the box counts them, not in bytes. A six-digit number raises the limit to 6; null
        // numbers are passed over, and a table of shorter numbers keeps 4.
        if (!recNo.isNull()) longest = std::max<qsizetype>(longest, QString::fromStdString(recNo.text()).size());
    }
    Text1->setMaxLength(static_cast<int>(longest));
}

void form6::Command1_Click() {
    // Clearing comes before the check of the number, so an empty entry also stops a listing under
    // way and empties the list.
    clear1();
    const QString number = Text1->text();
    if (number.isEmpty()) {
        toolkit::shell().messageBox(QStringLiteral("Enter Record Number ?"), QStringLiteral("Error !"),
                                    toolkit::Icon::Critical);
        Text1->setFocus();
        return;
    }
    // Only a lone "*" lists everything; a text such as "1*" is compared with the record numbers
    // like other entries.
    const bool all = number == QLatin1String("*");
    // The table follows the colours the window shows, as each branch reads them.
    const std::string_view table = tableByColour(all ? static_cast<QWidget*>(Label4[0]) : Label1);
    listRecords(table, all, number);
}

void form6::listRecords(std::string_view table, bool all, const QString& number) {
    Label1->clear();  // until the listing is complete
    try {
        // Two recordsets are open on the same rows: the walk moves steadily forward in its own,
        // while details_ jumps to whichever record is selected. Selecting a record during a long
        // listing therefore does not disturb the walk.
        details_.open(modes::selectAllFrom(table), connection_);
        walk_.emplace(Walk{all, number, data::Recordset()});
        walk_->rows.open(modes::selectAllFrom(table), connection_);
    } catch (const data::Error& e) {
        // walk_ is still empty if details_ failed to open, and set if the walk's own rows failed;
        // endListing copes with both.
        endListing(false);
        showDataFailure(e.number());
        return;
    }
    // The first slice runs within the click, so a short table is fully listed before
    // Command1_Click returns.
    continueListing();
}

// Runs one slice, then either starts the timer for the next or ends the listing. It needs walk_ to
// be set, which holds for timer calls because stopListing stops the timer whenever it drops the
// walk.
void form6::continueListing() {
    try {
        if (!listSlice()) {
            nextSlice_->start();
            return;
        }
    } catch (const data::Error& e) {
        endListing(false);  // what was listed before the failure stays listed
        showDataFailure(e.number());
        return;
    }
    endListing(true);
}

// Reads rows until the table ends or the time is used up. New finds are shown in growing batches:
// with 1000 rows shown, the next insert waits until 500 more are added. With none shown yet the
// test is true at once, so the first finds appear after the slice that read them.
bool form6::listSlice() {
    QElapsedTimer clock;
    clock.start();
    data::Recordset& rows = walk_->rows;
    for (int n = 1; !rows.eof(); ++n) {
        const QString recNo = readRecNo(rows);
        // The comparison is of whole texts, so "7" does not find "007". The walk goes on after a
        // match, so each row with the same number is listed. The bookmark has to be taken before
        // moveNext leaves the row.
        if (walk_->all || recNo == walk_->number) found_->add(rows.bookmark(), recNo);
        rows.moveNext();
        // The limit is tested only at rows 256, 512 and so on. A slice whose 20 ms run out at row
        // 300 reads on to row 512, unless the table ends first.
        if (n % kRowsPerClockRead == 0 && clock.hasExpired(sliceMilliseconds_)) break;
    }
    // The list view lays every row out again at each showing: rows are shown once they are
    // half as many as those shown, so that the layouts of a long listing add up to a few of
    // the whole list. The end of the walk shows the rest.
    if (found_->added() * 2 >= found_->count()) found_->showAdded();
    // eof is asked again because the loop can break just as the rows run out, for example after
    // row 256 of 256; the listing then ends without an extra slice.
    return rows.eof();
}

void form6::endListing(bool complete) {
    // count() covers only the rows shown, so the waiting ones must be shown before the result line
    // is written.
    found_->showAdded();
    // Read before stopListing, which destroys the walk that holds it.
    const bool all = walk_ && walk_->all;
    stopListing();
    const QString word = all ? QStringLiteral(" Item(s) Found") : QStringLiteral(" Items Found !");
    // Three finds read " 3 Item(s) Found" after "*" and " 3 Items Found !" after a number. A
    // listing cut short by an error leaves the line empty, since its count would be incomplete.
    Label1->setText(complete ? QStringLiteral(" %1").arg(found_->count()) + word : QString());
    // The focus stays on the box or the button: the result line is heard as it is shown.
    toolkit::say(this, Label1->text().trimmed());
}

// The timer and the walk go together: a timer left running would call listSlice with no walk to
// read. Calling this with nothing under way does no harm.
void form6::stopListing() {
    nextSlice_->stop();
    walk_.reset();
}

// Empties the list and the boxes and ends the walk, but leaves Text1 and Label1 as they are. The
// bookmarks in found_ go along with the recordset they are used on.
void form6::clear1() {
    stopListing();
    details_.close();
    found_->clear();
    showDetails(FoundRecord{});
}

void form6::List1_Click(const QModelIndex& current) {
    if (!current.isValid()) return;  // the list was just emptied
    FoundRecord record;  // a record gone since it was listed shows empty boxes
    try {
        // New entries are added at the end, so a list row is the index of its entry even while the
        // listing is still growing.
        details_.moveTo(found_->bookmark(static_cast<std::size_t>(current.row())));
        // record is assigned only once the whole row has been read, so an error part way leaves
        // the boxes empty rather than half filled.
        record = readFoundRecord(details_);
    } catch (const data::Error& e) {
        showDataFailure(e.number());
    }
    showDetails(record);
    // The focus stays on the list, whose entry is only the number: the details are heard.
    QStringList heard;
    // An empty detail is left out along with its comma: without a phone number, the name and the
    // e-mail are joined directly.
    for (const QString* detail : {&record.name, &record.phone, &record.email})
        if (!detail->trimmed().isEmpty()) heard << detail->trimmed();
    toolkit::say(this, heard.join(QStringLiteral(", ")));
}

void form6::showDetails(const FoundRecord& record) {
    Text3->setText(record.name);
    Text4->setText(record.dateOfBirth);
    Text6->setText(record.sex);
    Text7->setText(record.phone);
    Text11->setText(record.mobile);
    Text8->setText(record.address);
    Text9->setText(record.city);
    Text10->setText(record.country);
    Text2->setText(record.email);
}

// Only two error numbers have a message of their own; for others the pointer stays null and no box
// appears.
void form6::showDataFailure(std::int64_t number) {
    const QString* message = number == data::kCannotOpen      ? &messages::kFileMessage
                             : number == data::kTableNotFound ? &messages::kTableMessage
                                                              : nullptr;
    if (message) toolkit::shell().messageBox(*message, QStringLiteral("Error !"), toolkit::Icon::Critical);
}

// The desktop's Escape would close the window; the design gives it no such key.
void form6::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        return;
    }
    // Other keys must reach QDialog, which presses the default Search button on Enter.
    QDialog::keyPressEvent(event);
}

// The walk and details_ read through connection_, so they are released before it is closed.
void form6::closeEvent(QCloseEvent* event) {
    stopListing();
    details_.close();
    connection_.close();
    QDialog::closeEvent(event);
}

}  // namespace search
