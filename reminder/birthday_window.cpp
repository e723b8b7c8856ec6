/*
 * Builds a fixed-size dialog from a look and fills its list with the birthdays a table holds for
 * today. The constructor makes the captions, the list and the closing label; a derived window then
 * calls listTodaysBirthdays and acts on the Reading it returns. Pointer moves switch the closing
 * label between two states: over it, the inner frame shows and the text takes one colour; over the
 * bare background, the frame hides and the text takes another.
 */
#include "reminder/birthday_window.h"

#include "common/birthdays/birthdays.h"
#include "common/data/connection.h"
#include "common/data/error.h"
#include "common/data/modes.h"
#include "common/data/recordset.h"
#include "common/settings/install_settings.h"
#include "common/toolkit/accessibility.h"
#include "common/toolkit/clock_text.h"
#include "common/toolkit/database_messages.h"
#include "common/toolkit/events.h"
#include "common/toolkit/shell.h"
#include "common/toolkit/system_menu.h"

#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>

#include <optional>
#include <string>
#include <vector>

namespace reminder {
namespace {

constexpr toolkit::ColorRef kListBack = 0xC0C0FF;
constexpr toolkit::ColorRef kHeadingBack = 0xC0E0FF;
constexpr toolkit::ColorRef kListText = 0x000080;

QFont verdana(double points) { return toolkit::font(QStringLiteral("Verdana"), points, true); }

QLabel* makeLabel(QWidget* window, const char* name, const QString& caption, double points,
                  toolkit::ColorRef text) {
    auto* label = new QLabel(caption, window);
    label->setObjectName(QLatin1String(name));
    label->setFont(verdana(points));
    toolkit::setForeColor(label, text);
    return label;
}

// The failures that end the program, each with its own message.
std::optional<QString> endingMessage(data::ErrorNumber number) {
    // An empty result tells listTodaysBirthdays to keep what it has read and carry on.
    switch (number) {
    case data::kCannotOpen: return messages::kDriverFileMessage;
    case data::kTableNotFound: return messages::kTableMessage;
    default: return std::nullopt;
    }
}

}  // namespace

Shape::Shape(QWidget* parent, const char* name, toolkit::ColorRef border) : QWidget(parent), border_(border) {
    setObjectName(QLatin1String(name));
    // childAt passes over such a widget as well, so mouseMoveEvent counts a point on a frame as
    // bare background.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void Shape::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(toolkit::colorFromRef(border_));
    // A one-pixel pen draws the right and bottom edges just outside the rectangle it is given. In
    // a widget 100 pixels wide, the unadjusted right edge would fall on column 100 and be clipped;
    // the adjusted one falls on column 99.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

BirthdayWindow::BirthdayWindow(const BirthdayWindowLook& look)
    : QDialog(nullptr), closerTextOver_(look.closerTextOver), closerTextAway_(look.closerTextAway) {
    setWindowIcon(toolkit::programIcon());
    // CustomizeWindowHint drops the default title bar buttons, so the window has just those named
    // here and no minimize or maximize button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(toolkit::px(look.width), toolkit::px(look.height));
    // Without tracking, Qt sends move events only while a mouse button is held, and Form_MouseMove
    // would miss plain pointer movement.
    setMouseTracking(true);
    // The captions come first because makeList names the list by Label1.
    makeCaptions(look);
    makeList();
    makeClosingLabel(look);
}

void BirthdayWindow::makeCaptions(const BirthdayWindowLook& look) {
    Label2 = makeLabel(this, "Label2", QStringLiteral("Date ::"), 12, look.dateText);
    toolkit::placeAutoSized(Label2, 1680, 195);
    Label3 = makeLabel(this, "Label3", QStringLiteral("Label3"), 12, look.dateText);
    // The text is a placeholder until listTodaysBirthdays puts the date in.
    toolkit::placeAutoSized(Label3, 2685, 195);
    Label1 = makeLabel(this, "Label1", QStringLiteral("List of Persons Celebrating Their Birthday Today...."), 9.75,
                       look.captionText);
    Label1->setWordWrap(true);
    Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    toolkit::place(Label1, 75, 615, 1320, 1440);
}

void BirthdayWindow::makeList() {
    Text1 = new QLineEdit(QStringLiteral("RecNo  Record Name"), this);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setAccessibleName(QStringLiteral("List Heading"));
    Text1->setFont(verdana(8.25));
    toolkit::setBackColor(Text1, kHeadingBack);
    toolkit::setForeColor(Text1, kListText);
    toolkit::place(Text1, 1380, 580, 3255, 285);

    // Filled in the rule's order: a list that sorted itself would follow the locale instead.
    List1 = new QListWidget(this);
    List1->setObjectName(QStringLiteral("List1"));
    toolkit::nameByCaption(List1, Label1);
    List1->setFont(verdana(9));
    toolkit::setBackColor(List1, kListBack);
    toolkit::setForeColor(List1, kListText);
    toolkit::place(List1, 1380, 840, 3255, 1290);
    toolkit::startAtFirstEntry(List1);
}

void BirthdayWindow::makeClosingLabel(const BirthdayWindowLook& look) {
    Shape2 = new Shape(this, "Shape2", look.outerFrame);
    toolkit::place(Shape2, look.frameLeft, look.frameTop, 1815, 405);
    Shape1 = new Shape(this, "Shape1", look.innerFrame);
    // The margins are the same on opposite sides: 1815 - 2 * 60 = 1695 across and 405 - 2 * 75 =
    // 255 down.
    toolkit::place(Shape1, look.frameLeft + 60, look.frameTop + 75, 1695, 255);
    Shape1->hide();

    // Made after both frames, so it lies above them in the stacking order.
    closer_ = new toolkit::LabelButton(QStringLiteral("THANK U !"), this);
    closer_->setObjectName(QLatin1String(look.closerName));
    closer_->setFont(verdana(9));
    toolkit::setForeColor(closer_, look.closerText);
    closer_->setAlignment(Qt::AlignCenter);
    // The label needs its final width before the next line centres it. With a frame 120 pixels
    // wide and a label 80 wide, it starts (120 - 80) / 2 = 20 pixels inside the frame.
    closer_->adjustSize();
    closer_->move(Shape2->x() + (Shape2->width() - closer_->width()) / 2, toolkit::px(look.closerTop));
    toolkit::onMouseMove(closer_, [this] { closer_MouseMove(); });
    connect(closer_, &toolkit::LabelButton::clicked, this, &BirthdayWindow::closer_Click);
}

BirthdayWindow::Reading BirthdayWindow::listTodaysBirthdays(const settings::InstallSettings& settings,
                                                            std::string_view table) {
    // Taken once, so that the date shown and the day searched for agree even if midnight passes
    // during the reading.
    const QDate today = toolkit::shell().today();
    // Before the reading: a failure on the way must not leave the design-time caption.
    Label3->setText(toolkit::dateText(today, toolkit::DatePattern::DayMonthYear));
    // The label was sized for its placeholder, and a longer date would be cut off.
    Label3->adjustSize();
    // A repeated call starts from an empty list instead of adding to the earlier entries.
    List1->clear();

    // Declared outside the try block, so entries collected before a failure survive it and still
    // reach the list below.
    std::vector<std::string> found;
    Reading reading = Reading::Complete;
    try {
        data::Connection connection;
        connection.open(settings.connectionString(modes::kBothTablesDataSource));
        data::Recordset rows;
        rows.open(modes::selectAllFrom(table), connection);
        birthdays::scan(rows, birthdays::Day{today.year(), today.month(), today.day()}, found);
    } catch (const data::Error& e) {
        if (const std::optional<QString> message = endingMessage(e.number())) {
            toolkit::shell().messageBox(*message, QStringLiteral("Error !"), toolkit::Icon::Critical);
            toolkit::shell().endNow(1);
            // Returns before the list is filled. Callers have to check for this value and not show
            // the window.
            return Reading::ProgramEnded;
        }
        reading = Reading::Stopped;
    }
    for (const std::string& entry : found) List1->addItem(QString::fromStdString(entry));
    return reading;
}

void BirthdayWindow::setBackColor(toolkit::ColorRef color) {
    toolkit::setBackColor(this, color);
    // Colours the labels that exist at the time of the call, the closing label among them, so a
    // derived window calls this after making its own. The list and the heading box are not QLabels
    // and are passed over.
    for (QLabel* label : findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) toolkit::setBackColor(label, color);
}

// This gives the away colour, not the designed one, so a look whose two colours differ does not
// return to its first appearance.
void BirthdayWindow::Form_MouseMove() {
    Shape1->hide();
    toolkit::setForeColor(closer_, closerTextAway_);
}

void BirthdayWindow::closer_MouseMove() {
    Shape1->show();
    toolkit::setForeColor(closer_, closerTextOver_);
}

void BirthdayWindow::closer_Click() { toolkit::unload(this); }

void BirthdayWindow::mouseMoveEvent(QMouseEvent* event) {
    // A control's own moves reach the window too; only the bare background counts.
    if (!childAt(event->position().toPoint())) Form_MouseMove();
    QDialog::mouseMoveEvent(event);
}

void BirthdayWindow::closeEvent(QCloseEvent* event) {
    // QDialog's own close would reject; here only the closing label closes the window.
    if (toolkit::refuseClose(this)) {
        event->ignore();
        return;
    }
    event->accept();
}

// QDialog answers Escape by calling reject(), which would dismiss the window; the empty body keeps
// it open.
void BirthdayWindow::reject() {}

}  // namespace reminder
