/*
 * Runs one backup on a worker thread and brings a failure back to the thread this object lives in.
 * The constructor starts the worker at once, and a queued call carries the reason to tell.
 */
#include "startup/daily_backup.h"

#include "common/data/daily_backups.h"
#include "common/toolkit/shell.h"

#include <QDate>
#include <QString>

#include <string>

namespace startup {
namespace {

data::Day dayOf(const QDate& date) {
    return {std::chrono::year(date.year()), std::chrono::month(static_cast<unsigned>(date.month())),
            std::chrono::day(static_cast<unsigned>(date.day()))};
}

void tell(const std::string& why) {
    toolkit::shell().messageBox(QStringLiteral("Today's Backup Could Not Be Made: ") + QString::fromStdString(why),
                                QStringLiteral("Back Up !"), toolkit::Icon::Critical);
}

}  // namespace

DailyBackup::DailyBackup(std::filesystem::path file) {
    // The shell is asked for the date before the worker starts, so the copy keeps this day even if
    // midnight passes meanwhile.
    const data::Day today = dayOf(toolkit::shell().today());
    worker_ = std::jthread([this, file = std::move(file), today](const std::stop_token& stop) {
        const data::DailyBackupOutcome outcome = data::runDailyBackup(file, today, stop);
        if (!outcome.tell) return;
        // Message boxes belong to the window thread; dropped if this object is gone by then.
        QMetaObject::invokeMethod(
            this, [why = outcome.failure.value_or(std::string())] { tell(why); }, Qt::QueuedConnection);
    });
}

void DailyBackup::wait() {
    // Joining twice would throw, so a second wait returns at once.
    if (worker_.joinable()) worker_.join();
}

}  // namespace startup
