/*
 * Builds a square window of fixed size from labels, pictures and drawn lines, then lets pointer
 * moves drive its two changing parts. The constructor makes the children in the order in which
 * they are to lie over one another, and Load() puts faces and frame at rest. After that a move
 * over the laughing face, over "OK" or over the bare background each has its own handler, which
 * swaps the faces, shifts Line5 to Line8, or resets both. The handlers set fixed positions and
 * visibility and keep no state, so repeated moves do no harm.
 */
#include "credits/form4.h"

#include "common/toolkit/events.h"
#include "common/toolkit/fitted_text.h"
#include "common/toolkit/maker.h"
#include "common/toolkit/shell.h"
#include "common/toolkit/system_menu.h"
#include "common/toolkit/units.h"
#include "credits/drawn_line.h"

#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>

namespace credits {
namespace {

constexpr toolkit::ColorRef kBack = 0x000040;
constexpr toolkit::ColorRef kText = 0xC0E0FF;
constexpr toolkit::ColorRef kTitle = 0xC0C0FF;
constexpr toolkit::ColorRef kLink = 0xFF8080;
constexpr toolkit::ColorRef kLines = 0xC0C0FF;
constexpr int kSide = 4110;  // the square client area, in twips

// The window is the parent, so Qt deletes the label with it. Title and links get their own text
// colour after this call.
QLabel* makeLabel(QWidget* window, const char* name, const QString& text, double points = 9.75) {
    auto* label = new QLabel(text, window);
    label->setObjectName(QLatin1String(name));
    label->setFont(toolkit::font(QStringLiteral("Verdana"), points, true));
    toolkit::setBackColor(label, kBack);
    toolkit::setForeColor(label, kText);
    return label;
}

// Both faces get the same rectangle, so hiding one and showing the other swaps the picture in
// place.
QLabel* makeFace(QWidget* window, const char* name, const QString& picture) {
    auto* face = new QLabel(window);
    face->setObjectName(QLatin1String(name));
    face->setPixmap(QPixmap(picture));
    toolkit::place(face, 1800, 480, 480, 480);
    return face;
}

}  // namespace

form4::form4(QWidget* owner) : QWidget(owner, Qt::Dialog | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("form4"));
    setWindowTitle(QStringLiteral("Credits !"));
    setWindowIcon(toolkit::programIcon());
    toolkit::setBackColor(this, kBack);
    setFixedSize(toolkit::px(kSide), toolkit::px(kSide));
    // Without tracking, Qt sends moves only while a button is held, and the background could not
    // bring face and frame back to rest.
    setMouseTracking(true);
    makeTexts();
    makeContacts();
    makeFaces();
    makeOk();
    makeLines();
    toolkit::fitCaptions(this);
}

void form4::Load() {
    toolkit::centreOnScreen(this);
    // Both faces lie in one place: the laughing one shows until the pointer is on it.
    Image1->show();
    Image2->hide();
    // The new lines already lie at rest; this call also brings them back there if Load() runs
    // again later.
    Form_MouseMove();
}

void form4::makeTexts() {
    Label1 = makeLabel(this, "Label1", QStringLiteral("Credits"), 12);
    toolkit::setForeColor(Label1, kTitle);
    toolkit::placeAutoSized(Label1, 1560, 30);
    Label2 = makeLabel(this, "Label2", QStringLiteral("The Quillory team"));
    toolkit::placeAutoSized(Label2, 1440, 960);
    Label4 = makeLabel(this, "Label4", QStringLiteral("Example City"));
    toolkit::placeAutoSized(Label4, 1560, 1320);
    Label3 = makeLabel(this, "Label3", QStringLiteral("Region, Country"));
    toolkit::placeAutoSized(Label3, 1200, 1680);
    Label7 = makeLabel(this, "Label7", QStringLiteral("Mobile Number : ") + QStringLiteral("not given"));
    toolkit::placeAutoSized(Label7, 480, 2040);
    // A child hidden explicitly stays hidden when its window is shown.
    Label7->hide();
}

void form4::makeContacts() {
    Label8 = makeLabel(this, "Label8", QStringLiteral("Email Id :"));
    toolkit::placeAutoSized(Label8, 240, 2400);
    Label9 = makeLabel(this, "Label9", QString::fromLatin1(maker::kEmail));
    toolkit::setForeColor(Label9, kLink);
    Label9->setToolTip(Label9->text());
    toolkit::placeAutoSized(Label9, 1320, 2400);

    Label10 = makeLabel(this, "Label10", QStringLiteral("Homepage :"));
    toolkit::placeAutoSized(Label10, 120, 2760);
    Label11 = makeLabel(this, "Label11", QString::fromLatin1(maker::kHomepage));
    toolkit::setForeColor(Label11, kLink);
    Label11->setToolTip(QString::fromLatin1(maker::kHomepageToolTip));
    Label11->setCursor(toolkit::pointingHand(12, 1));
    Label11->setAccessibleName(QStringLiteral("Homepage"));
    toolkit::placeAutoSized(Label11, 1440, 2760);
    toolkit::onClick(Label11, [this] { Label11_Click(); });
}

void form4::makeFaces() {
    Image1 = makeFace(this, "Image1", QStringLiteral(":/credits/images/laughing.png"));
    Image2 = makeFace(this, "Image2", QStringLiteral(":/credits/images/smiling.png"));
    // Image2 needs no handler: it stays while the pointer is on it, until a move over the
    // background brings Image1 back.
    toolkit::onMouseMove(Image1, [this] { Image1_MouseMove(); });
}

void form4::makeOk() {
    Label5 = makeLabel(this, "Label5", QString(), 9);
    Label5->setAlignment(Qt::AlignCenter);
    toolkit::place(Label5, 1920, 3360, 540, 450);
    Label12 = makeLabel(this, "Label12", QStringLiteral("OK"));
    Label12->setAccessibleName(QStringLiteral("OK"));
    toolkit::placeAutoSized(Label12, 2040, 3480);
    // The caption lies over part of the box and takes the pointer there, so both need the same
    // handlers.
    for (QLabel* ok : {Label5, Label12}) {
        toolkit::onMouseMove(ok, [this] { OK_MouseMove(); });
        toolkit::onClick(ok, [this] { OK_Click(); });
    }
}

void form4::makeLines() {
    // Made last, so that they are drawn over the labels: the frame at its inner place
    // crosses Label5.
    auto line = [this](const char* name, int x1, int y1, int x2, int y2) {
        return new DrawnLine(this, name, x1, y1, x2, y2, kLines);
    };
    Line10 = line("Line10", 4085, 10, 15, 10);
    Line9 = line("Line9", 4080, 4080, 4080, 0);
    Line14 = line("Line14", 4080, 0, 4080, 240);
    Line15 = line("Line15", 15, 4080, 15, 0);
    Line16 = line("Line16", 4080, 4080, 0, 4080);
    Line17 = line("Line17", 4080, 285, 0, 285);
    Line1 = line("Line1", 1920, 3360, 1920, 3840);
    Line2 = line("Line2", 2415, 3360, 2415, 3840);
    Line3 = line("Line3", 2400, 3345, 1920, 3345);
    Line4 = line("Line4", 2400, 3840, 1920, 3840);
    // Line5 to Line8 start at rest, 60 twips outside Line1 to Line4: 2415 + 60 = 2475, 1920 - 60 =
    // 1860, 3840 + 60 = 3900 and 3345 - 60 = 3285.
    Line5 = line("Line5", 2475, 3360, 2475, 3840);
    Line6 = line("Line6", 1860, 3360, 1860, 3840);
    Line7 = line("Line7", 2400, 3900, 1920, 3900);
    Line8 = line("Line8", 2400, 3285, 1920, 3285);
}

// The lines move without changing length, so the corners stand open at rest, and the lines cross
// when they are pulled inside.
void form4::placeMovingFrame(int right, int left, int bottom, int top) {
    Line5->moveAcross(right);
    Line6->moveAcross(left);
    Line7->moveAcross(bottom);
    Line8->moveAcross(top);
}

void form4::Form_MouseMove() {
    placeMovingFrame(2475, 1860, 3900, 3285);  // 60 twips outside the inner box
    Image1->show();
    Image2->hide();
}

void form4::Image1_MouseMove() {
    Image2->show();
    Image1->hide();
}

// Leaves the faces alone; only the background handler resets them.
void form4::OK_MouseMove() { placeMovingFrame(2355, 1980, 3780, 3405); }  // 60 twips inside

void form4::OK_Click() { toolkit::unload(this); }

// The address opened is a constant apart from the label's text and its tooltip, so changing one
// does not change the others.
void form4::Label11_Click() { toolkit::shell().startCommand(QString::fromLatin1(maker::kHomepageAddress)); }

void form4::keyPressEvent(QKeyEvent* event) {
    // Enter is the only key the window takes; Escape, like every other key, does nothing.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        toolkit::unload(this);
        return;
    }
    event->accept();
}

void form4::mouseMoveEvent(QMouseEvent* event) {
    // A control's own moves reach the window too; only the bare background counts.
    if (!childAt(event->position().toPoint())) Form_MouseMove();
    // Drawn lines are transparent to the mouse and childAt() passes them over, so a pointer on a
    // line counts as on whatever lies beneath it.
    QWidget::mouseMoveEvent(event);
}

}  // namespace credits
