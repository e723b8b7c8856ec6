#pragma once
// What the records window tells the user of one kind of exchange (Import, Export, Sync),
// shared by the files that run them through form1::runExchange.

#include "records/file_names.h"

#include <QString>

namespace records {

struct ExchangeWords {
    QString title;
    QString working;
    QString cancelled;
    QString failed;
    QString tableFailed;  // the table could not be written or read
};

}  // namespace records
