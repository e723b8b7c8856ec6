#pragma once
// The texts with which a window that cannot open its table ends, or refuses to open.

#include <QString>

namespace records {

inline const QString kFileMessage =
    QStringLiteral("Could Not Find The File address.mdb or Remove ReadOnly in address.mdb Properties !");
inline const QString kTableMessage = QStringLiteral("Microsoft Jet Database Engine Cannot Find The Input Table !");

}  // namespace records
