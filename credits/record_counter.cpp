/*
 * Counts the rows of the public or the personal table and reports the number through Label15's
 * text, which count11 writes and msgbox1 reads back, so count11 has to run first.
 */
#include "credits/record_counter.h"

#include "common/data/connection.h"
#include "common/data/modes.h"
#include "common/data/recordset.h"
#include "common/toolkit/shell.h"

#include <QLabel>
#include <QWidget>

namespace credits {

void RecordCounter::count11() {
    // Any title but this exact one counts as Personal, so a change to the public window's title
    // must be made here too.
    const modes::Mode mode = recordsWindow_.windowTitle() == QLatin1String("Public Quillory !")
                                 ? modes::Mode::Public
                                 : modes::Mode::Personal;
    data::Connection connection;
    data::Recordset records;
    connection.open(settings_.connectionString(modes::dataSourceOf(mode)));
    records.open(modes::selectAllFrom(modes::tableOf(mode)), connection);
    long long count = 0;
    while (!records.eof()) {
        ++count;
        records.moveNext();
    }
    Label15_.setText(QString::number(count));
}

void RecordCounter::msgbox1() {
    toolkit::shell().messageBox(QStringLiteral("Total Records :: ") + Label15_.text(),
                                recordsWindow_.windowTitle(), toolkit::Icon::Information);
}

void RecordCounter::count1() {
    count11();
    msgbox1();
}

}  // namespace credits
