#pragma once
// The credits window: who made the program and how to reach them, modal over the records
// window, borderless, framed by drawn lines. Enter or a click on "OK" closes it.
//
//   Label1   "Credits"                 Image1  laughing face (the one shown at opening)
//   Label2   author's name             Image2  smiling face, shown while the pointer is on
//   Label4   author's city                     the face; both lie in the same place
//   Label3   region and country        Label7  mobile number, never shown
//   Label8   "Email Id :"              Label9  the e-mail address
//   Label10  "Homepage :"              Label11 the homepage: a click opens it in the browser
//   Label12  "OK"                      Label5  the empty box around it; both close
//   Line1..Line4    inner box around "OK", fixed
//   Line5..Line8    moving frame: outside the box at rest, inside it while the pointer is on "OK"
//   Line9, Line10, Line14..Line17   the window's frame and the rule under the title

#include <QWidget>

class QLabel;

namespace credits {

class DrawnLine;

class form4 : public QWidget {
    Q_OBJECT
public:
    // A window of its own, kept out of the taskbar as a dialog of `owner`.
    explicit form4(QWidget* owner);

    // Centres the window, with the laughing face and the frame at rest.
    void Load();

    QLabel* Label1;
    QLabel* Image1;
    QLabel* Image2;
    QLabel* Label2;
    QLabel* Label4;
    QLabel* Label3;
    QLabel* Label7;
    QLabel* Label8;
    QLabel* Label9;
    QLabel* Label10;
    QLabel* Label11;
    QLabel* Label5;
    QLabel* Label12;
    DrawnLine* Line1;
    DrawnLine* Line2;
    DrawnLine* Line3;
    DrawnLine* Line4;
    DrawnLine* Line5;
    DrawnLine* Line6;
    DrawnLine* Line7;
    DrawnLine* Line8;
    DrawnLine* Line9;
    DrawnLine* Line10;
    DrawnLine* Line14;
    DrawnLine* Line15;
    DrawnLine* Line16;
    DrawnLine* Line17;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void makeTexts();
    void makeContacts();
    void makeFaces();
    void makeOk();
    void makeLines();

    void Form_MouseMove();
    void Image1_MouseMove();
    void OK_MouseMove();
    void OK_Click();
    void Label11_Click();
    // Where the moving frame's lines lie: x of Line5 and Line6, y of Line7 and Line8.
    void placeMovingFrame(int right, int left, int bottom, int top);
};

}  // namespace credits
