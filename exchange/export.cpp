#include "exchange/exchange.h"

#include "exchange/csv/csv_file.h"
#include "common/data/contact_table.h"
#include "exchange/csv_contacts.h"
#include "exchange/files.h"
#include "exchange/vcard_contacts.h"
#include "exchange/vcard/vcard.h"

#include <sys/stat.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <unordered_set>

namespace exchange {
namespace {

constexpr long kProgressEvery = 64;
constexpr std::size_t kLargestCard = 1 << 20;  // a card file of ours is far smaller

struct Cancelled {};

using Visit = std::function<void(const Contact&, const std::string& kept)>;

// The rows read on the calling thread, which keeps the file and the progress to itself,
// are made contacts on a thread and written on another, a batch at a time: an export then
// takes about as long as the longest of the three rather than all of them. A batch written
// goes back to be filled again, its texts' buffers with it.
class WritingThreads {
public:
    explicit WritingThreads(const Visit& visit) : visit_(visit) {
        making_ = std::thread([this] { run(kMaking); });
        writing_ = std::thread([this] { run(kWriting); });
    }
    ~WritingThreads() { stop(); }
    WritingThreads(const WritingThreads&) = delete;
    WritingThreads& operator=(const WritingThreads&) = delete;

    // The columns are swapped for those of a batch written before, to be filled again.
    // Throws what the making or the writing threw, once it did.
    void add(std::vector<data::Value>& columns, const std::string& uid, const std::string& kept) {
        if (filling_.size == filling_.items.size()) filling_.items.emplace_back();
        Item& item = filling_.items[filling_.size++];
        item.columns.swap(columns);
        item.uid = uid;
        item.kept = kept;
        if (filling_.size == kBatch) send();
    }

    // Everything added is written; throws what the making or the writing threw.
    void finish() {
        send();
        stop();
        if (failure_) std::rethrow_exception(failure_);
    }

private:
    static constexpr std::size_t kBatch = 256;
    static constexpr std::size_t kBatchesAhead = 8;
    enum Step { kMaking, kWriting };
    struct Item {
        std::vector<data::Value> columns;
        std::string uid, kept;
        Contact contact;
    };
    struct Batch {
        std::vector<Item> items;
        std::size_t size = 0;  // of items, the ones filled
    };

    void send() {
        if (filling_.size == 0) return;
        std::unique_lock lock(mutex_);
        room_.wait(lock, [&] { return inFlight_ < kBatchesAhead || failure_; });
        if (failure_) std::rethrow_exception(failure_);
        ++inFlight_;
        queues_[kMaking].push_back(std::move(filling_));
        filling_ = Batch();
        if (!written_.empty()) {
            filling_ = std::move(written_.back());
            written_.pop_back();
        }
        filling_.size = 0;
        ready_[kMaking].notify_one();
    }

    // What was sent is made and written first.
    void stop() {
        if (!making_.joinable()) return;
        {
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        ready_[kMaking].notify_one();
        making_.join();
        writing_.join();
    }

    void make(Batch& batch) const {
        for (std::size_t i = 0; i < batch.size; ++i) {
            Item& item = batch.items[i];
            item.contact = fromColumns(item.columns);
            item.contact.uid = item.uid;
        }
    }

    void write(const Batch& batch) const {
        for (std::size_t i = 0; i < batch.size; ++i) visit_(batch.items[i].contact, batch.items[i].kept);
    }

    void run(Step step) {
        const bool& before = step == kMaking ? done_ : made_;  // no more batches come
        for (;;) {
            Batch batch;
            {
                std::unique_lock lock(mutex_);
                ready_[step].wait(lock, [&] { return !queues_[step].empty() || before || failure_; });
                if (failure_ || queues_[step].empty()) {
                    made_ = true;
                    ready_[kWriting].notify_one();
                    return;
                }
                batch = std::move(queues_[step].front());
                queues_[step].pop_front();
            }
            try {
                step == kMaking ? make(batch) : write(batch);
            } catch (...) {
                std::lock_guard lock(mutex_);
                if (!failure_) failure_ = std::current_exception();
                room_.notify_one();
                ready_[kMaking].notify_one();
                ready_[kWriting].notify_one();
                return;
            }
            std::lock_guard lock(mutex_);
            if (step == kMaking) {
                queues_[kWriting].push_back(std::move(batch));
                ready_[kWriting].notify_one();
            } else {
                written_.push_back(std::move(batch));
                --inFlight_;
                room_.notify_one();
            }
        }
    }

    const Visit& visit_;
    Batch filling_;
    std::mutex mutex_;
    std::condition_variable ready_[2], room_;
    std::deque<Batch> queues_[2];  // to be made, to be written
    std::vector<Batch> written_;   // to be filled again
    std::size_t inFlight_ = 0;     // batches sent and not yet written
    bool done_ = false;            // nothing more is sent
    bool made_ = false;            // ... and everything sent is made
    std::exception_ptr failure_;
    std::thread making_, writing_;
};

// Every contact of the table with its UID, after every row got one (kept from then on).
class ContactWalk {
public:
    ContactWalk(data::ContactTable& table, const Options& options) : table_(table), options_(options) {
        table_.begin();
        table_.giveEveryRowAUid();
        table_.commit();
        total_ = table_.rowCount();
    }

    // With the card kept for each (empty for none), in the table's order, on a thread of
    // its own. Throws Cancelled when the user says so, once what was read is visited.
    void forEach(Summary& summary, const Visit& visit) {
        WritingThreads writing(visit);
        try {
            table_.forEachRowWithCard([&](std::int64_t, std::vector<data::Value>& columns, const std::string& uid,
                                          const std::string& kept) {
                writing.add(columns, uid, kept);
                ++summary.read;
                if (summary.read % kProgressEvery == 0 && options_.progress &&
                    !options_.progress(Progress{summary.read, total_ > 0 ? double(summary.read) / double(total_) : 1}))
                    throw Cancelled{};
            });
        } catch (const Cancelled&) {
            writing.finish();  // a failure of the writing is told rather than the cancel
            throw;
        }
        writing.finish();
    }

private:
    data::ContactTable& table_;
    const Options& options_;
    std::int64_t total_ = 0;
};

vcard::Version versionOf(Format format) { return format == Format::VCard3 ? vcard::Version::V3 : vcard::Version::V4; }

void writeContacts(ContactWalk& walk, Summary& summary, std::ostream& out, Format format) {
    if (format == Format::Csv) {
        csv::Writer rows(out);
        rows.row(ourHeader());
        walk.forEach(summary, [&](const Contact& c, const std::string&) { rows.row(csvRow(c)); });
    } else {
        vcard::Writer cards(out, versionOf(format));
        walk.forEach(summary,
                     [&](const Contact& c, const std::string& kept) { writeCard(cards, c, versionOf(format), kept); });
    }
    out.flush();
    if (!out) throw Error("the contacts could not be written");
}

void requireFolder(const std::filesystem::path& folder) {
    std::error_code ec;
    if (!std::filesystem::exists(folder, ec)) {
        if (::mkdir(folder.c_str(), 0700) != 0) throw Error("cannot make the folder " + folder.string());
    }
    if (!std::filesystem::is_directory(folder, ec)) throw Error(folder.string() + " is not a folder");
}

bool isOurCardFile(const std::filesystem::directory_entry& entry) {
    std::error_code ec;
    if (entry.path().extension() != ".vcf" || entry.is_symlink(ec) || !entry.is_regular_file(ec)) return false;
    const std::optional<std::string> content = smallFileContent(entry.path(), kLargestCard);
    return content && content->find(kRecNoProperty) != std::string::npos;
}

}  // namespace

std::optional<Format> formatNamed(std::string_view name) {
    if (name == "vcard") return Format::VCard;
    if (name == "vcard3") return Format::VCard3;
    if (name == "csv") return Format::Csv;
    if (name == "vdir") return Format::Vdir;
    return std::nullopt;
}

std::optional<Format> formatOfPath(const std::filesystem::path& path) {
    std::error_code ec;
    const std::string text = path.string();
    if (std::filesystem::is_directory(path, ec) || (!text.empty() && text.back() == '/')) return Format::Vdir;
    const std::string extension = lowerExtension(path);
    if (extension == ".vcf" || extension == ".vcard") return Format::VCard;
    if (extension == ".csv") return Format::Csv;
    return std::nullopt;
}

Summary exportContacts(data::ContactTable& table, std::ostream& out, Format format, const Options& options) {
    Summary summary;
    ContactWalk walk(table, options);
    try {
        writeContacts(walk, summary, out, format);
    } catch (const Cancelled&) {
        summary.cancelled = true;
    }
    summary.written = summary.read;
    return summary;
}

Summary exportFile(data::ContactTable& table, const std::filesystem::path& file, Format format,
                   const Options& options) {
    removeDeadTemporaryFiles(file);
    ReplacingFile output(file);  // a target that may not be replaced is refused before any work
    Summary summary;
    ContactWalk walk(table, options);
    try {
        writeContacts(walk, summary, output.stream(), format);
        output.commit();
    } catch (const Cancelled&) {
        summary.cancelled = true;  // the temporary file goes with `output`
    }
    summary.written = summary.read;
    return summary;
}

Summary exportVdir(data::ContactTable& table, const std::filesystem::path& folder, const Options& options) {
    requireFolder(folder);
    removeDeadTemporaryCards(folder);
    Summary summary;
    ContactWalk walk(table, options);
    std::unordered_set<std::string> current;
    try {
        walk.forEach(summary, [&](const Contact& c, const std::string& kept) {
            const std::string name = cardFileName(c.uid);
            current.insert(name);
            const std::string text = cardText(c, vcard::Version::V4, kept);
            if (smallFileContent(folder / name, kLargestCard) == text) return;
            ReplacingFile card(folder / name);
            card.stream() << text;
            card.commit();
            ++summary.written;
        });
    } catch (const Cancelled&) {
        summary.cancelled = true;
        return summary;  // a deleted contact's file may go at the next export
    }
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        if (current.count(entry.path().filename().string()) || !isOurCardFile(entry)) continue;
        if (std::filesystem::remove(entry.path(), ec)) ++summary.removed;
    }
    return summary;
}

}  // namespace exchange
