#pragma once
// The record counter: counts the rows of the records window's table by walking them and
// keeps the count in the records window's hidden label Label15. It tells the table by the
// records window's title and never shows a window of its own.

#include "common/settings/install_settings.h"

class QLabel;
class QWidget;

namespace credits {

class RecordCounter {
public:
    RecordCounter(const settings::InstallSettings& settings, QWidget& recordsWindow, QLabel& Label15)
        : settings_(settings), recordsWindow_(recordsWindow), Label15_(Label15) {}

    // Counts the rows and stores the count. A failure (data::Error) reaches the caller,
    // and Label15 keeps its previous text.
    void count11();
    // "Total Records :: <count>", titled with the records window's title.
    void msgbox1();
    void count1();

private:
    const settings::InstallSettings& settings_;
    QWidget& recordsWindow_;
    QLabel& Label15_;
};

}  // namespace credits
