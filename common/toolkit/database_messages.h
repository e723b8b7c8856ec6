#pragma once
// The texts with which a window that cannot open its table ends, or refuses to open, or
// refuses a write: the same words in both programs.

#include <QString>

namespace messages {

// The main program's records, login, password and search windows: file missing or read-only.
inline const QString kFileMessage =
    QStringLiteral("Could Not Find The File address.mdb or Remove ReadOnly in address.mdb Properties !");
// The birthday lists of both programs: file missing or data source not registered.
inline const QString kDriverFileMessage = QStringLiteral("Microsoft Access Driver Could Not Find The File address.mdb !");
// Every window: the table is not in the file.
inline const QString kTableMessage = QStringLiteral("Microsoft Jet Database Engine Cannot Find The Input Table !");

// A write that met the file locked by another program past the busy timeout (title "Error !").
inline const QString kInUseMessage = QStringLiteral("The Records Are In Use By Another Program, Try Again !");

}  // namespace messages
