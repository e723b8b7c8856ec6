// The repair of a file that holds triggers Quillory did not make (see database_file.h).

#include "common/data/database.h"
#include "common/data/database_file.h"
#include "common/data/error.h"
#include "common/data/find_index.h"
#include "common/data/schema.h"
#include "common/data/table_names.h"

namespace data {

RepairDone repairDatabaseFile(const std::filesystem::path& file, const std::filesystem::path& copy) {
    if (const std::optional<std::string> notOurs = checkDatabaseFile(file).notOurs) {
        throw Error(kCannotOpen, file.string() + " is " + *notOurs);
    }
    const std::shared_ptr<Database> db = Database::open(file);
    // The write lock is held from before the copy, so that what is dropped is what the copy
    // keeps; the copy is read through a second connection, as a reader may while it is held.
    Transaction transaction(*db);
    Database::open(file)->copyTo(copy);
    RepairDone done;
    for (ForeignObject& o : foreignObjects(*db)) {
        if (o.type != "trigger") continue;
        db->execute("DROP TRIGGER " + quotedName(o.name));
        done.dropped.push_back(std::move(o));
    }
    done.mended = mendUids(*db);
    for (std::string& table : findIndexesOutOfStep(*db)) {
        rebuildFindIndex(*db, table);
        done.rebuilt.push_back(std::move(table));
    }
    transaction.commit();
    return done;
}

}  // namespace data
