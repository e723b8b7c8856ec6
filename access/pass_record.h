#pragma once
// The password record: the first column of the first row of the table pass, reached
// through the data source personal. Both password windows open it the same way and tell
// the same failures apart.

#include "common/data/connection.h"
#include "common/data/recordset.h"
#include "common/settings/install_settings.h"

#include <QString>

#include <optional>

namespace personal {

struct PassRecord {
    data::Connection connection;
    data::Recordset cursor;
    QString stored;  // the stored value, hash or marker

    // Opens it, or shows why not (the file, the table, no record) under `title` and gives
    // nothing; another failure gives nothing without a message.
    static std::optional<PassRecord> open(const settings::InstallSettings& settings, const QString& title);
};

}  // namespace personal
