#pragma once
// Contacts in and out of one contact table: vCard and CSV files, and vdir folders (one
// card per contact in UID.vcf) for the sync engines that carry them to other machines.
//
// An import is one transaction: a failure, a kill or a Cancel leaves the table as it was.
// A card or row that cannot come in is passed over with its line and why, the others
// still come. A contact whose UID the table holds replaces that row (or changes nothing
// when it is the same), so importing one's own export again adds nothing. The input is
// read to its end into a spool beside the database before the transaction begins, so the
// file's write lock is held only while writing (see spool.h for its bound); then one
// contact is held in memory at a time, however large the input.

#include "exchange/summary.h"

#include <filesystem>
#include <functional>
#include <istream>
#include <optional>
#include <ostream>

namespace data {
class ContactTable;
}

namespace exchange {

enum class Format { VCard, VCard3, Csv, Vdir };  // VCard: 4.0

// The format named on a command line: "vcard", "vcard3", "csv", "vdir".
std::optional<Format> formatNamed(std::string_view name);
// The format a file's name says: ".vcf" or ".vcard", ".csv", a folder or a name ending in
// "/" for a vdir; nothing when it says none.
std::optional<Format> formatOfPath(const std::filesystem::path& path);

struct Progress {
    long contacts = 0;      // read or written so far
    double fraction = -1;   // of the whole, 0 to 1; below 0 when not known
};

struct Options {
    int currentYear = 0;  // for the age, as a save derives it
    // Called now and then; false cancels: an import stores nothing, an export leaves no file.
    std::function<bool(const Progress&)> progress;
};

// The input's format is told from its first bytes unless `format` says it; input that is
// neither vCard nor a CSV file of contacts: Error, nothing stored.
Summary importContacts(data::ContactTable& table, std::istream& in, std::optional<Format> format,
                       const Options& options, std::uintmax_t size = 0);
Summary importFile(data::ContactTable& table, const std::filesystem::path& file, std::optional<Format> format,
                   const Options& options);
Summary importVdir(data::ContactTable& table, const std::filesystem::path& folder, const Options& options);

// Every contact gets its UID first, kept from then on. To a file: written beside it and
// renamed. To a vdir: only the files whose contact changed are written, and the files of
// deleted contacts (ours only: those carrying a record number) are removed.
Summary exportContacts(data::ContactTable& table, std::ostream& out, Format format, const Options& options);
Summary exportFile(data::ContactTable& table, const std::filesystem::path& file, Format format,
                   const Options& options);
Summary exportVdir(data::ContactTable& table, const std::filesystem::path& folder, const Options& options);

}  // namespace exchange
