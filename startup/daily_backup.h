#pragma once
// Today's copy of the database (see common/data/daily_backups.h), made on a thread of its own
// with a connection of its own, so that the records window never waits for it. A copy that
// fails is told in one message box, the first time only.

#include <QObject>

#include <filesystem>
#include <thread>

namespace startup {

class DailyBackup : public QObject {
public:
    // Starts the copy of `file` for the shell's today; main makes this once the records
    // window shows.
    explicit DailyBackup(std::filesystem::path file);
    // A copy still under way is stopped within a step of a few megabytes, and waited for.
    ~DailyBackup() override = default;

    // Waits for the copy to end; its failure, when it is to be told, is told once events run.
    void wait();

private:
    std::jthread worker_;  // stops and joins when destroyed, while this object still takes the failure
};

}  // namespace startup
