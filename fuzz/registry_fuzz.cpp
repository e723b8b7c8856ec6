// libFuzzer target for the registry's store text (REGEDIT4). Besides crashes, it aborts when
// a text that parses, once written, does not parse again, or does not give the same text
// when written again: a rewrite must never change what it does not set. Every value found
// by name in the written text must equal the one parsed, and setting a value must make it
// readable without changing the others.

#include "common/registry/store.h"
#include "common/text/ascii.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

using registry::detail::Store;

void check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "registry_fuzz: %s\n", what);
        std::abort();
    }
}

// Each "[HKEY_CURRENT_USER\path]" of a written text, and the value names under it.
template <typename Visit>
void eachValue(std::string_view text, Visit visit) {
    std::string path;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (line.size() >= 19 && line.front() == '[') {
            path = std::string(line.substr(18, line.size() - 19));
            if (!path.empty()) path.erase(0, 1);  // the "\" after the root
        } else if (!line.empty() && (line.front() == '@' || line.front() == '"')) {
            std::string name;
            if (line.front() == '"') {
                for (std::size_t i = 1; i < line.size() && line[i] != '"'; ++i) {
                    if (line[i] == '\\' && i + 1 < line.size()) ++i;
                    name += line[i];
                }
            }
            visit(path, name);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    std::optional<Store> store = Store::parse(input);
    if (!store) return 0;
    const std::string written = store->format();
    std::optional<Store> again = Store::parse(written);
    check(again.has_value(), "a written store does not parse");
    check(again->format() == written, "a written store written again differs");
    eachValue(written, [&](const std::string& path, const std::string& name) {
        check(store->hasKey(path) && again->hasKey(path), "a written key is not found");
        const registry::Value* a = store->find(path, name);
        const registry::Value* b = again->find(path, name);
        check(a && b && *a == *b, "a written value reads back otherwise");
    });

    // A change sets only what it sets.
    const registry::Value marker = registry::Value::text("fuzz\\\"value");
    again->set("Software\\Fuzz", "Marker", marker);
    std::optional<Store> changed = Store::parse(again->format());
    check(changed.has_value(), "a changed store does not parse");
    const registry::Value* found = changed->find("SOFTWARE\\fuzz", "marker");
    check(found && *found == marker, "a value set is not read back");
    eachValue(written, [&](const std::string& path, const std::string& name) {
        if (text::equalsIgnoringCase(path, "Software\\Fuzz") &&
            text::equalsIgnoringCase(name, "Marker"))
            return;
        const registry::Value* a = store->find(path, name);
        const registry::Value* b = changed->find(path, name);
        check(a && b && *a == *b, "a change altered another value");
    });
    return 0;
}
