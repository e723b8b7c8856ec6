#include "exchange/exchange.h"

#include "exchange/abook/abook_file.h"
#include "exchange/abook_contacts.h"
#include "exchange/csv/csv_file.h"
#include "common/data/contact_table.h"
#include "common/text/decoded_input.h"
#include "exchange/csv_contacts.h"
#include "exchange/files.h"
#include "exchange/kept_card.h"
#include "exchange/reading_ahead.h"
#include "exchange/spool.h"
#include "exchange/vcard_contacts.h"
#include "exchange/vcard/vcard.h"

#include <algorithm>

namespace exchange {
namespace {

constexpr long kProgressEvery = 64;
constexpr std::size_t kSniffBytes = 4096;

// A number given to a contact is stored through a double: above 2^53 it would change.
constexpr std::int64_t kLargestNewRecNo = data::ContactTable::kLargestNewRecNo;

using Fraction = std::function<double()>;  // how far the reading is; asked only for a report

Contact asExported(const std::vector<data::Value>& columns, const std::string& uid) {
    Contact out = fromColumns(columns);
    out.uid = uid;
    return out;
}

class Importer {
public:
    // Until finish(), a failure or a Cancel leaves the table as it was.
    Importer(data::ContactTable& table, const Options& options) : table_(table), options_(options), write_(table) {
        next_ = table_.nextRecNo().value_or(kLargestNewRecNo + 1);
        lastRowBefore_ = table_.lastRow();
    }
    Importer(const Importer&) = delete;
    Importer& operator=(const Importer&) = delete;

    // False once the user cancelled.
    // What the contact's columns are, but for its record number, comes made with it.
    bool take(Read& read, const Fraction& fraction) {
        ++summary_.read;
        if (read.in.skipWhy.empty()) {
            place(read.in, read.where, read.columns);
        } else {
            summary_.skip(read.where, std::move(read.in.skipWhy));
        }
        return tellProgress(fraction);
    }

    bool skip(const Place& where, std::string why, const Fraction& fraction) {
        ++summary_.read;
        summary_.skip(where, std::move(why));
        return tellProgress(fraction);
    }

    Summary finish() {
        if (!summary_.cancelled) write_.commit();
        return summary_;
    }

    bool cancelled() const { return summary_.cancelled; }
    int currentYear() const { return options_.currentYear; }

private:
    bool tellProgress(const Fraction& fraction) {
        if (summary_.read % kProgressEvery != 0 || !options_.progress) return true;
        if (!options_.progress(Progress{summary_.read, fraction()})) summary_.cancelled = true;
        return !summary_.cancelled;
    }

    void place(Incoming& in, const Place& where, std::vector<data::Value>& columns) {
        Contact& c = in.contact;
        if (c.category.empty()) ++summary_.withoutForm;
        if (in.namedFromOther) ++summary_.namedFromOther;
        summary_.lose(where, c.name, std::move(in.notKept));
        summary_.keepAside(where, c.name, std::move(in.keptNotShown));
        const std::string& kept = in.kept;
        if (!c.recNo && next_ > kLargestNewRecNo) return placeWithoutNumber(where);
        // No row holds a number from next_ on: nothing to look up before adding but the UID.
        if (!c.recNo || *c.recNo >= next_) return addUnlessUidHeld(c, kept, columns);
        if (!c.uid.empty()) {
            if (const std::optional<std::int64_t> row = table_.rowOfUid(c.uid)) return replace(*row, c, kept);
        }
        if (const std::optional<std::int64_t> holder = table_.rowOfRecNo(*c.recNo)) {
            if (sameAsStored(*holder, c)) return keepUnchanged(*holder, c, kept);
            c.recNo.reset();
            ++summary_.renumbered;
        }
        add(c, columns);
        if (!c.uid.empty()) table_.addUid(added_, c.uid);  // no row holds it: rowOfUid said so
        keepAdded(c, kept);
    }

    // The card kept for a row just added; one with something to keep and no UID gets one
    // now, as its first export would give it.
    void keepAdded(const Contact& c, const std::string& kept) {
        if (kept.empty()) return;
        table_.keepCard(c.uid.empty() ? table_.uidOrNew(added_) : c.uid, kept, searchWordsOf(kept));
    }

    // Added, and then the UID's unique index tells whether a row held it before: the rare
    // card whose UID is taken is taken back and replaces that row. One index search for
    // each card, where a lookup first would make two.
    void addUnlessUidHeld(Contact& c, const std::string& kept, std::vector<data::Value>& columns) {
        if (c.uid.empty()) {
            add(c, columns);
            return keepAdded(c, kept);
        }
        const std::optional<std::int64_t> recNo = c.recNo;
        const std::int64_t next = next_;
        add(c, columns);
        if (table_.addUidUnlessHeld(added_, c.uid)) return keepAdded(c, kept);
        table_.takeBack(added_);
        --summary_.added;
        c.recNo = recNo;
        next_ = next;
        replace(*table_.rowOfUid(c.uid), c, kept);
    }

    // `columns` are the contact's, made with it; only its record number may have changed.
    void add(Contact& c, std::vector<data::Value>& columns) {
        if (!c.recNo) c.recNo = next_;
        columns[0] = data::Value(*c.recNo);
        added_ = table_.insert(columns);
        next_ = std::max(next_, *c.recNo + 1);
        ++summary_.added;
    }

    // The row the UID names takes the contact and its kept card; it keeps its own number
    // when the contact's is another row's.
    void replace(std::int64_t id, Contact& c, const std::string& kept) {
        const std::optional<std::vector<data::Value>> stored = table_.row(id);
        const std::optional<std::int64_t> own = stored ? parseRecordNumber(columnTexts(*stored)[0]) : std::nullopt;
        if (c.recNo && c.recNo != own && table_.rowOfRecNo(*c.recNo)) c.recNo = own;
        if (!c.recNo) c.recNo = own ? *own : next_++;
        const std::vector<data::Value> columns = toColumns(c, options_.currentYear);
        const bool sameCard = sameKeptCards(asExported(columns, c.uid), table_.keptCard(c.uid).value_or(""), kept);
        if (stored && columnTexts(*stored) == columnTexts(columns)) {
            if (sameCard) {
                ++summary_.unchanged;
                return;
            }
            table_.keepCard(c.uid, kept, searchWordsOf(kept));  // only what no column shows changed
            ++summary_.updated;
            return;
        }
        // What the user had is kept among the deleted records; a row this import added is not.
        if (id > lastRowBefore_) {
            table_.overwrite(id, columns);
        } else {
            table_.replace(id, columns);
        }
        if (!sameCard) table_.keepCard(c.uid, kept, searchWordsOf(kept));
        next_ = std::max(next_, *c.recNo + 1);
        ++summary_.updated;
    }

    // The table's numbers reach past what a new one may be.
    void placeWithoutNumber(const Place& where) {
        summary_.skip(where, "no record number is free above the largest one stored");
    }

    bool sameAsStored(std::int64_t id, const Contact& c) const {
        const std::optional<std::vector<data::Value>> stored = table_.row(id);
        return stored && columnTexts(*stored) == columnTexts(toColumns(c, options_.currentYear));
    }

    void keepUnchanged(std::int64_t id, const Contact& c, const std::string& kept) {
        if (!c.uid.empty() && !table_.uidOf(id)) table_.setUid(id, c.uid);
        if (!kept.empty()) table_.keepCard(table_.uidOrNew(id), kept, searchWordsOf(kept));
        ++summary_.unchanged;
    }

    data::ContactTable& table_;
    const Options& options_;
    data::TableWrite write_;
    std::int64_t lastRowBefore_ = 0;
    Summary summary_;
    std::int64_t next_ = 1;  // above every numeric RecNo of the table
    std::int64_t added_ = 0;  // the row id of the last contact added
};

double fractionOf(std::istream& in, std::uintmax_t size) {
    if (size == 0) return -1;
    const std::streamoff at = in.rdbuf()->pubseekoff(0, std::ios::cur, std::ios::in);
    return at < 0 ? -1 : std::min(1.0, static_cast<double>(at) / static_cast<double>(size));
}

// Everything read handed to the importer, in the order read, until the user cancels.
// Each contact's columns are made on the reading thread too.
void placeAll(Importer& importer, ReadingAhead::ReadNext readNext, Fraction fraction) {
    const int year = importer.currentYear();
    const auto readAndMake = [&](Read& out) {
        if (!readNext(out)) return false;
        if (!out.passedOver) out.columns = toColumns(out.in.contact, year);
        return true;
    };
    ReadingAhead ahead(readAndMake, std::move(fraction));
    const Fraction readSoFar = [&] { return ahead.fraction(); };
    while (Read* read = ahead.next()) {
        const bool goOn = read->passedOver ? importer.skip(read->where, std::move(read->why), readSoFar)
                                           : importer.take(*read, readSoFar);
        if (!goOn) return;
    }
}

void readContact(Read& out, Incoming in, Place where) {
    out.in = std::move(in);
    out.where = std::move(where);
    out.passedOver = false;
}

void readPassedOver(Read& out, Place where, std::string why) {
    out.in = Incoming();
    out.where = std::move(where);
    out.passedOver = true;
    out.why = std::move(why);
}

// The cards of one stream, as contacts.
class CardsOf {
public:
    CardsOf(std::istream& in, std::string file)
        : reader_(in, vcard::ReadOptions{.keepBinary = true}), file_(std::move(file)) {}  // kept with the contact

    bool next(Read& out) {
        const vcard::Reader::Result result = reader_.next(card_, skipped_);
        if (result == vcard::Reader::Result::Card) {
            readContact(out, contactOfCard(card_), Place{file_, card_.line});
        } else if (result == vcard::Reader::Result::Skipped) {
            readPassedOver(out, Place{file_, skipped_.line}, skipped_.why);
        } else {
            if (!reader_.sawCard() && file_.empty()) throw Error("it holds no vCard (no BEGIN:VCARD)");
            return false;
        }
        return true;
    }

private:
    vcard::Reader reader_;
    std::string file_;
    vcard::Card card_;
    vcard::Skipped skipped_;
};

void readCards(Importer& importer, std::istream& in, const Fraction& fraction) {
    CardsOf cards(in, {});
    placeAll(importer, [&](Read& out) { return cards.next(out); }, fraction);
}

// The rows after the header; a row the reader cannot take apart ends the reading.
class RowsOf {
public:
    RowsOf(csv::Reader& reader, const CsvColumns& columns) : reader_(reader), columns_(columns) {}

    bool next(Read& out) {
        if (ended_) return false;
        try {
            const csv::Reader::Result result = reader_.next(fields_, skipped_);
            if (result == csv::Reader::Result::Row) {
                readContact(out, columns_.contactOf(fields_), Place{{}, reader_.line()});
            } else if (result == csv::Reader::Result::Skipped) {
                readPassedOver(out, Place{{}, skipped_.line}, skipped_.why);
            } else {
                return false;
            }
        } catch (const csv::Error& e) {
            readPassedOver(out, Place{{}, e.line()}, std::string(e.what()) + "; the rest of the file was passed over");
            ended_ = true;
        }
        return true;
    }

private:
    csv::Reader& reader_;
    const CsvColumns& columns_;
    std::vector<std::string> fields_;
    csv::Skipped skipped_;
    bool ended_ = false;
};

void readRows(Importer& importer, std::istream& in, const Fraction& fraction) {
    csv::Reader reader(in);
    std::vector<std::string> fields;
    csv::Skipped skipped;
    std::optional<CsvColumns> columns;
    try {
        const csv::Reader::Result first = reader.next(fields, skipped);
        if (first == csv::Reader::Result::End) return;  // empty: nothing to import
        if (first == csv::Reader::Result::Skipped) {
            const std::string why = skipped.why + "; it is the first row, so the rest of the file was passed over";
            importer.skip(Place{{}, skipped.line}, why, [] { return 1.0; });
            return;
        }
        columns = CsvColumns::ofHeader(fields);
    } catch (const csv::Error& e) {
        importer.skip(Place{{}, e.line()}, std::string(e.what()) + "; the rest of the file was passed over",
                      [] { return 1.0; });
        return;
    }
    if (!columns)
        throw Error("it is neither a vCard file nor a CSV file of contacts (no column of names or e-mail addresses)");
    RowsOf rows(reader, *columns);
    placeAll(importer, [&](Read& out) { return rows.next(out); }, fraction);
}

void readEntries(Importer& importer, std::istream& in, const Fraction& fraction) {
    text::DecodedInput decoded(in, text::LineEndForm::AsRead);  // UTF-16 as UTF-8, as it was told
    abook::Reader reader(decoded.stream());
    abook::Entry entry;
    abook::Skipped skipped;
    placeAll(
        importer,
        [&](Read& out) {
            const abook::Reader::Result result = reader.next(entry, skipped);
            if (result == abook::Reader::Result::End) return false;
            if (result == abook::Reader::Result::Entry) {
                readContact(out, contactOfEntry(entry), Place{{}, entry.line});
            } else {
                readPassedOver(out, Place{{}, skipped.line}, skipped.why);
            }
            return true;
        },
        fraction);
}

Format sniff(const std::string& start) { return vcard::looksLikeVcard(start) ? Format::VCard : Format::Csv; }

std::filesystem::path folderOf(const data::ContactTable& table) { return table.databaseFile().parent_path(); }

// Why the card file could not be read, or nothing once the spool holds it. A folder too
// large for the spool stops the whole import (Error).
std::string holdCardFile(Spool& spool, const std::filesystem::path& file) {
    std::optional<InputFile> input;
    try {
        input.emplace(file);
    } catch (const Error& e) {
        return e.what();
    }
    spool.requireRoomFor(input->size());
    return spool.append(input->stream()) ? std::string() : "it cannot be read";
}

bool isCardFile(const std::filesystem::directory_entry& entry) {
    std::error_code ec;
    return lowerExtension(entry.path()) == ".vcf" && entry.is_regular_file(ec) && !entry.is_symlink(ec);
}

}  // namespace

Summary importContacts(data::ContactTable& table, std::istream& in, std::optional<Format> format,
                       const Options& options, std::uintmax_t size) {
    Spool spool(folderOf(table));
    spool.requireRoomFor(size);
    if (!spool.append(in)) throw Error("it cannot be read");
    std::istream& whole = spool.readAll();
    std::string start(kSniffBytes, '\0');
    whole.read(start.data(), static_cast<std::streamsize>(start.size()));
    start.resize(static_cast<std::size_t>(whole.gcount()));
    start = text::utf8Start(start);  // UTF-16 as the readers will read it
    if (start.find('\0') != std::string::npos) throw Error("it is neither a vCard file nor a CSV file (binary data)");
    whole.clear();
    whole.seekg(0);

    Importer importer(table, options);
    const Fraction fraction = [&] { return fractionOf(whole, spool.size()); };
    if (!format && abook::looksLikeAbook(start)) {  // told by its header only: no format names it
        readEntries(importer, whole, fraction);
    } else if (format.value_or(sniff(start)) == Format::Csv) {
        readRows(importer, whole, fraction);
    } else {
        readCards(importer, whole, fraction);
    }
    return importer.finish();
}

Summary importFile(data::ContactTable& table, const std::filesystem::path& file, std::optional<Format> format,
                   const Options& options) {
    InputFile input(file);
    return importContacts(table, input.stream(), format, options, input.size());
}

Summary importVdir(data::ContactTable& table, const std::filesystem::path& folder, const Options& options) {
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec)) throw Error(folder.string() + " is not a folder");
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        if (isCardFile(entry)) files.push_back(entry.path());
    if (ec) throw Error(folder.string() + ": " + ec.message());
    std::sort(files.begin(), files.end());

    // Every card file held first: where each one lies in the spool, or why it could not be read.
    struct Held {
        std::uintmax_t offset = 0, length = 0;
        std::string why;
    };
    Spool spool(folderOf(table));
    std::vector<Held> held(files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
        held[i].offset = spool.size();
        held[i].why = holdCardFile(spool, files[i]);
        held[i].length = spool.size() - held[i].offset;
    }

    // The files' cards one after another; a file that fails is passed over from there on.
    std::size_t at = 0;
    std::optional<CardsOf> cards;
    const auto readNext = [&](Read& out) {
        for (; at < files.size(); ++at) {
            const std::string name = files[at].filename().string();
            if (!held[at].why.empty()) {
                readPassedOver(out, Place{name, 0}, held[at].why);
                ++at;
                return true;
            }
            try {
                if (!cards) cards.emplace(spool.read(held[at].offset, held[at].length), name);
                if (cards->next(out)) return true;
            } catch (const Error& e) {
                readPassedOver(out, Place{name, 0}, e.what());
                cards.reset();
                ++at;
                return true;
            }
            cards.reset();
        }
        return false;
    };
    Importer importer(table, options);
    placeAll(importer, readNext, [&] { return files.empty() ? 1.0 : double(at) / double(files.size()); });
    return importer.finish();
}

}  // namespace exchange
