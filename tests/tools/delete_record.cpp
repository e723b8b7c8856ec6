// delete-record DIR TABLE RECNO: deletes the record RECNO of TABLE in DIR/address.mdb as the
// records window's Delete does, through the cursor. Exit 1 when there is no such record.

#include "common/data/connection.h"
#include "common/data/error.h"
#include "common/data/recordset.h"
#include "common/settings/install_settings.h"

#include <filesystem>
#include <iostream>
#include <string>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: delete-record DIR TABLE RECNO\n";
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    try {
        data::Connection connection;
        connection.openFile(folder / settings::kDatabaseFileName,
                            settings::InstallSettings::load(folder).databasePassword());
        data::Recordset rs;
        rs.open(std::string("Select * from ") + argv[2], connection);
        while (!rs.eof() && rs.field(0).text() != argv[3]) rs.moveNext();
        if (rs.eof()) return 1;
        rs.remove();
        return 0;
    } catch (const data::Error& e) {
        std::cerr << "delete-record: " << e.what() << "\n";
        return 1;
    }
}
