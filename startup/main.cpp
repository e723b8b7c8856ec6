// Quillory: the contact register. The splash window's Load is the whole start-up; after it
// the records window is the program, until Exit or its close box ends it.

#include "common/registry/registry.h"
#include "common/settings/install_settings.h"
#include "records/form1.h"
#include "startup/form5.h"

#include <QApplication>

#include <memory>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QString folder = QCoreApplication::applicationDirPath();
    const settings::InstallSettings settings = settings::InstallSettings::load(folder.toStdString());

    std::unique_ptr<records::form1> records;
    startup::Form5 splash(folder, registry::Registry(registry::Registry::currentUserFile()), [&] {
        records = std::make_unique<records::form1>(settings);
        return records->showWindow();
    });
    if (!splash.Load()) return 0;
    return app.exec();
}
