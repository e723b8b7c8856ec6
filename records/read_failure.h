#pragma once
// The words a later window has for records it cannot read: those every window has for a
// file or table it cannot reach and for a file another program holds, else `otherwise`
// followed by what the data layer says.

#include "common/data/error.h"
#include "common/toolkit/database_messages.h"

#include <QString>

namespace records {

inline QString readFailureText(const data::Error& e, const QString& otherwise) {
    switch (e.number()) {
    case data::kCannotOpen: return messages::kFileMessage;
    case data::kTableNotFound: return messages::kTableMessage;
    case data::kCurrentlyLocked: return messages::kInUseMessage;
    default: return otherwise + QString::fromStdString(e.what());
    }
}

}  // namespace records
