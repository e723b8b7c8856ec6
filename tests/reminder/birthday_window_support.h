#pragma once
// What the tests of both birthday windows look at: the mouse moving over a control, the
// list's entries, the message boxes as one line each.

#include "tests/support/fake_shell.h"

#include <QApplication>
#include <QListWidget>
#include <QMouseEvent>
#include <QStringList>
#include <QWidget>

#include <ostream>
#include <string>
#include <vector>

// Failures show texts as texts, not as code units.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace birthday_window_test {

// A move without buttons, as the desktop delivers it: to the control under the pointer,
// and on to the controls beneath it when that one ignores it.
inline void moveOver(QWidget* control, QPoint at) {
    QMouseEvent move(QEvent::MouseMove, at, control->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(control, &move);
}
inline void moveOver(QWidget* control) { moveOver(control, control->rect().center()); }

inline QStringList entries(const QListWidget* list) {
    QStringList out;
    for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
    return out;
}

// "text | title | icon | buttons", for comparing every box at once.
inline std::vector<std::string> boxLines(const std::vector<testing_support::MessageRecord>& boxes) {
    std::vector<std::string> out;
    for (const auto& box : boxes) {
        const char* icon = box.icon == toolkit::Icon::Critical      ? "critical"
                           : box.icon == toolkit::Icon::Information ? "information"
                                                                    : "none";
        out.push_back((box.text + " | " + box.title).toStdString() + " | " + icon + " | " +
                      (box.buttons == toolkit::Buttons::YesNo ? "yes/no" : "ok"));
    }
    return out;
}

inline const std::string kFileMissing =
    "Microsoft Access Driver Could Not Find The File address.mdb ! | Error ! | critical | ok";
inline const std::string kTableMissing =
    "Microsoft Jet Database Engine Cannot Find The Input Table ! | Error ! | critical | ok";

}  // namespace birthday_window_test
