/*
 * Builds the parts shared by the login and change-password windows, and sets a password box to
 * match the stored value.
 */
#include "access/password_window.h"

#include "access/password_rules.h"

#include <QDialog>
#include <QLineEdit>

namespace personal {
namespace {

constexpr toolkit::ColorRef kWhite = 0xFFFFFF;

}  // namespace

void setUpPasswordWindow(QDialog* window, const char* name, const QString& title, int widthTwips, int heightTwips) {
    window->setObjectName(QLatin1String(name));
    window->setWindowTitle(title);
    window->setWindowIcon(toolkit::programIcon());
    // CustomizeWindowHint turns off the default title bar hints, so only the ones listed here
    // apply.
    window->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowCloseButtonHint);
    window->setFixedSize(toolkit::px(widthTwips), toolkit::px(heightTwips));
    toolkit::setBackColor(window, kPasswordWindowBack);
}

QLineEdit* makePasswordBox(QWidget* window, const char* name) {
    auto* box = new QLineEdit(window);
    box->setObjectName(QLatin1String(name));
    box->setEchoMode(QLineEdit::Password);
    box->setMaxLength(20);
    toolkit::setBackColor(box, kWhite);
    return box;
}

// The box starts with its own name as text, so each window's Load has to overwrite it before the
// stored value is read back.
QLineEdit* makeStoredValueBox(QWidget* window, const char* name, int left, int top, int width, int height) {
    auto* box = new QLineEdit(QLatin1String(name), window);
    box->setObjectName(QLatin1String(name));
    toolkit::place(box, left, top, width, height);
    box->hide();
    box->setFocusPolicy(Qt::NoFocus);
    return box;
}

// Only the marker counts as no password. An empty stored value therefore leaves the box enabled,
// in step with admits, which would compare it as ordinary text.
bool showPasswordSet(QLineEdit* box, const QString& stored) {
    const bool set = !isNoPasswordMarker(stored.toStdString());
    box->setEnabled(set);
    toolkit::setBackColor(box, set ? kWhite : toolkit::refFromColor(toolkit::systemColor(toolkit::COLOR_MENU)));
    return set;
}

}  // namespace personal
