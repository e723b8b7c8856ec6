#pragma once
// The texts with which a window that cannot open its table ends, or refuses to open: the
// same words in both programs.

#include <QString>

namespace messages {

// The main program's records, login, password and search windows: file missing or read-only.
inline const QString kFileMessage =
    QStringLiteral("Could Not Find The File address.mdb or Remove ReadOnly in address.mdb Properties !");
// The birthday lists of both programs: file missing or data source not registered.
inline const QString kDriverFileMessage = QStringLiteral("Microsoft Access Driver Could Not Find The File address.mdb !");
// Every window: the table is not in the file.
inline const QString kTableMessage = QStringLiteral("Microsoft Jet Database Engine Cannot Find The Input Table !");

}  // namespace messages
