#pragma once
// File and folder names between the window's dialogs (QString) and the file system (bytes):
// Qt's own encoding both ways, so a name that is not UTF-8 survives the trip.

#include <QFile>
#include <QString>

#include <filesystem>

namespace records {

inline std::filesystem::path pathOf(const QString& file) {
    return std::filesystem::path(QFile::encodeName(file).toStdString());
}

inline QString textOf(const std::filesystem::path& file) { return QFile::decodeName(file.c_str()); }

}  // namespace records
