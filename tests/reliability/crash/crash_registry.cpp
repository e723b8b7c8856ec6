// crash-registry: writes registry values in a loop through the registry library until it
// is killed; then checks what the kill left.
//
//   crash-registry run FILE JOURNAL     writes 1, 2, 3, ... to the store FILE
//   crash-registry check FILE JOURNAL   exit 0 when FILE is whole and was cleaned up
//
// Write n is one rewrite of the file (a batch, or one value set on an open key), and its
// content follows from n alone, so the whole text after n writes is known. The check asks
// for exactly the text after the last write reported done or after the one under way,
// and that the next write leaves none of the killed writer's temp files behind.

#include "common/registry/registry.h"
#include "common/registry/store.h"
#include "tests/reliability/crash/journal.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using registry::Value;

constexpr const char* kKey = "SOFTWARE\\Crash";
constexpr long kMaxWrites = 1000000;  // a driver that is never killed still ends

std::string subKeyOf(long n) { return std::string(kKey) + "\\K" + std::to_string(n % 5); }
Value lastOf(long n) { return Value::text("w" + std::to_string(n)); }
Value paddingOf(long n) { return Value::text(std::string(static_cast<std::size_t>(n % 300), 'x') + std::to_string(n)); }

bool isSingleValue(long n) { return n % 4 == 0; }  // otherwise a batch of three values

void write(const registry::Registry& store, long n) {
    if (isSingleValue(n)) {
        store.openKey(kKey).value().setValue("last", lastOf(n));
        return;
    }
    registry::Batch batch(store);
    batch.createKey(kKey).setValue("last", lastOf(n));
    const registry::Batch::Key sub = batch.createKey(subKeyOf(n));
    sub.setValue("n", Value::dword(static_cast<std::int32_t>(n)));
    sub.setValue("pad", paddingOf(n));
    batch.commit();
}

// The same changes, in memory: the text the file must hold after `writes` writes.
std::string textAfter(long writes) {
    registry::detail::Store store;
    for (long n = 1; n <= writes; ++n) {
        if (!isSingleValue(n)) store.ensureKey(kKey);
        store.set(kKey, "last", lastOf(n));
        if (isSingleValue(n)) continue;
        store.ensureKey(subKeyOf(n));
        store.set(subKeyOf(n), "n", Value::dword(static_cast<std::int32_t>(n)));
        store.set(subKeyOf(n), "pad", paddingOf(n));
    }
    return store.format();
}

std::vector<fs::path> tempFilesOf(const fs::path& file) {
    const std::string prefix = "." + file.filename().string() + ".tmp-";
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(file.parent_path()))
        if (entry.path().filename().string().rfind(prefix, 0) == 0) found.push_back(entry.path());
    return found;
}

int run(const fs::path& file, const std::string& journalPath) {
    const registry::Registry store(file);
    crash::Journal journal(journalPath);
    for (long n = 1; n <= kMaxWrites; ++n) {
        journal.write("try " + std::to_string(n));
        write(store, n);
        journal.write("done " + std::to_string(n));
    }
    return 0;
}

// Failures as "FAULT <kind>: ...", kind one of torn, temp.
int check(const fs::path& file, const std::string& journalPath) {
    long done = 0;
    std::optional<long> pending;
    for (const std::string& line : crash::readJournal(journalPath)) {
        const long n = std::stol(line.substr(line.find(' ') + 1));
        if (line.rfind("try ", 0) == 0) {
            pending = n;
        } else {
            done = n;
            pending.reset();
        }
    }
    int faults = 0;
    bool applied = false;
    const auto fault = [&](const char* kind, const std::string& text) {
        std::cout << "FAULT " << kind << ": " << text << "\n";
        ++faults;
    };
    if (!fs::exists(file)) {
        if (done != 0) fault("torn", "the file is gone after " + std::to_string(done) + " writes");
    } else {
        std::ifstream in(file, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (!registry::detail::Store::parse(text)) {
            fault("torn", "the file does not parse");
        } else if (text == textAfter(done)) {
        } else if (pending && text == textAfter(*pending)) {
            applied = true;
        } else {
            fault("torn", "the file holds neither write " + std::to_string(done) + " nor the next");
        }
    }
    const std::size_t left = tempFilesOf(file).size();
    // The next write of any program cleans up after the killed one.
    registry::Registry(file).createKey(std::string(kKey) + "\\After");
    for (const fs::path& temp : tempFilesOf(file))
        fault("temp", temp.filename().string() + " is still there after the next write");
    std::cout << "STATE done=" << done << " pending=" << (pending ? "write" : "none")
              << " applied=" << (applied ? "yes" : "no") << " temp_left_by_kill=" << left << "\n";
    return faults == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    try {
        if (args.size() == 3 && args[0] == "run") return run(args[1], args[2]);
        if (args.size() == 3 && args[0] == "check") return check(args[1], args[2]);
    } catch (const std::exception& e) {
        std::cerr << "crash-registry: " << e.what() << "\n";
        return 3;
    }
    std::cerr << "usage: crash-registry run|check FILE JOURNAL\n";
    return 2;
}
