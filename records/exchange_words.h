#pragma once
// What the records window tells the user of one kind of exchange (Import, Export, Sync),
// shared by the files that run them through form1::runExchange.

#include <QFile>
#include <QString>

#include <filesystem>

namespace records {

struct ExchangeWords {
    QString title;
    QString working;
    QString cancelled;
    QString failed;
    QString tableFailed;  // the table could not be written or read
};

// A file or folder named in a dialog, as the file system spells it.
inline std::filesystem::path pathOf(const QString& file) {
    return std::filesystem::path(QFile::encodeName(file).toStdString());
}

}  // namespace records
