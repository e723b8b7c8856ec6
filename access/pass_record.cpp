/*
 * Opens the pass table for both password windows and turns the expected data errors into a message
 * box. Connecting, selecting and reading share one try block, so a data error at any of these
 * steps ends in an empty result.
 */
#include "access/pass_record.h"

#include "common/data/error.h"
#include "common/data/modes.h"
#include "common/toolkit/database_messages.h"
#include "common/toolkit/shell.h"

namespace personal {
namespace {

std::optional<QString> messageFor(data::ErrorNumber number) {
    switch (number) {
    case data::kCannotOpen: return messages::kFileMessage;
    case data::kTableNotFound: return messages::kTableMessage;
    // An empty table and a null field share one message, as neither yields a stored value.
    case data::kNoCurrentRow:
    case data::kInvalidUseOfNull: return QStringLiteral("Password Record Not Found !");
    default: return std::nullopt;
    }
}

}  // namespace

std::optional<PassRecord> PassRecord::open(const settings::InstallSettings& settings, const QString& title) {
    try {
        PassRecord record;
        record.connection.open(settings.connectionString(modes::dataSourceOf(modes::Mode::Personal)));
        record.cursor.open(modes::selectAllFrom("pass"), record.connection);
        // Read at once, so a missing row or a null shows up here and not later in a window.
        record.stored = QString::fromStdString(record.cursor.field(0).text());
        return record;
    } catch (const data::Error& e) {
        if (const std::optional<QString> message = messageFor(e.number()))
            toolkit::shell().messageBox(*message, title, toolkit::Icon::Critical);
        return std::nullopt;
    }
}

}  // namespace personal
