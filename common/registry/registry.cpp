/*
 * Reads and changes keys and values in a store file, either one call at a time or as a batch. A
 * Registry holds only the file's path: each lookup reads the store afresh, and each change goes
 * through StoreFile. A Key carries that path and its own, and builds a Registry for each call. A
 * Batch works on one LockedStore instead, notes in changed_ whether anything differs, and hands
 * that to save() on commit. Writes throw on an invalid path or name; lookups of an invalid path
 * find nothing.
 */
#include "common/registry/registry.h"

#include "common/registry/store.h"
#include "common/registry/store_file.h"

#include "common/xdg/base_dirs.h"

#include <algorithm>

namespace registry {
namespace {

using detail::Store;
using detail::StoreFile;

// The store needs a home: without one there is nowhere to keep it.
std::filesystem::path configFolder() {
    if (auto config = xdg::configHome()) return *config;
    throw Error("registry: no home folder for the current user");
}

void requireKeyPath(std::string_view path) {
    if (!detail::isValidKeyPath(path)) throw Error("registry: invalid key path \"" + std::string(path) + "\"");
}

void requireValueName(std::string_view name) {
    if (!detail::isValidValueName(name)) throw Error("registry: invalid value name \"" + std::string(name) + "\"");
}

}  // namespace

Value Value::text(std::string_view s) {
    Value v{REG_SZ, std::vector<std::uint8_t>(s.begin(), s.end())};
    v.data.push_back(0);
    return v;
}

// Goes through unsigned so that the shifts work on the plain bit pattern: -2 becomes 0xFFFFFFFE
// and is stored as FE FF FF FF, whatever the byte order of the machine.
Value Value::dword(std::int32_t n) {
    const auto u = static_cast<std::uint32_t>(n);
    const auto byte = [u](int shift) { return static_cast<std::uint8_t>(u >> shift); };
    return Value{REG_DWORD, {byte(0), byte(8), byte(16), byte(24)}};
}

void Key::setValue(std::string_view name, const Value& value) const { Registry(file_).setValue(path_, name, value); }

std::optional<Value> Key::value(std::string_view name) const { return Registry(file_).value(path_, name); }

Registry::Registry(std::filesystem::path file) : file_(std::move(file)) {}

std::filesystem::path Registry::currentUserFile() { return configFolder() / "quillory" / "registry.reg"; }

std::optional<Key> Registry::openKey(std::string_view subKey) const {
    // The key is looked up once, here; the Key returned holds no lock, so the key can be gone by
    // the time it is used.
    if (!detail::isValidKeyPath(subKey) || !StoreFile(file_).read().hasKey(subKey)) return std::nullopt;
    return Key(file_, std::string(subKey));
}

Key Registry::createKey(std::string_view subKey) const {
    requireKeyPath(subKey);
    StoreFile(file_).change([&](Store& store) { return store.ensureKey(subKey); });
    return Key(file_, std::string(subKey));
}

std::optional<std::string> Registry::readText(std::string_view subKey, std::string_view name) const {
    const std::optional<Value> v = value(std::string(subKey), name);
    if (!v || v->type != REG_SZ) return std::nullopt;
    // Ends at the first zero, not the last: the bytes 'a', 0, 'b' give "a". Data without a zero is
    // taken whole.
    return std::string(v->data.begin(), std::find(v->data.begin(), v->data.end(), 0));
}

void Registry::setValue(const std::string& key, std::string_view name, const Value& value) const {
    requireKeyPath(key);
    requireValueName(name);
    // The key may have gone since it was opened (the file replaced by hand): the write
    // makes it again rather than losing the value.
    StoreFile(file_).change([&](Store& store) { return store.set(key, name, value); });
}

std::optional<Value> Registry::value(const std::string& key, std::string_view name) const {
    if (!detail::isValidKeyPath(key)) return std::nullopt;
    const Store store = StoreFile(file_).read();
    const Value* v = store.find(key, name);
    // v points into the local store, so the value is copied out before the store goes.
    return v ? std::optional<Value>(*v) : std::nullopt;
}

void Batch::Key::setValue(std::string_view name, const Value& value) const { batch_->setValue(path_, name, value); }

Batch::Batch(const Registry& registry) : store_(std::make_unique<detail::LockedStore>(registry.file())) {}

// Defined here, where LockedStore is a complete type: the header only declares it, and unique_ptr
// needs the whole type to delete it.
Batch::~Batch() = default;

std::optional<Batch::Key> Batch::openKey(std::string_view subKey) {
    // Looks in the batch's own copy, so keys created earlier in the batch are found before any
    // commit.
    if (!detail::isValidKeyPath(subKey) || !store_->store().hasKey(subKey)) return std::nullopt;
    return Key(*this, std::string(subKey));
}

Batch::Key Batch::createKey(std::string_view subKey) {
    requireKeyPath(subKey);
    // The flag is only ever raised here, so a call that changes nothing does not hide an earlier
    // change.
    if (store_->store().ensureKey(subKey)) changed_ = true;
    return Key(*this, std::string(subKey));
}

void Batch::commit() {
    store_->save(changed_);
    // Cleared only once save() has returned: if it throws, the changes still count as unsaved and
    // commit() can be called again.
    changed_ = false;
}

void Batch::setValue(const std::string& key, std::string_view name, const Value& value) {
    requireKeyPath(key);
    requireValueName(name);
    if (store_->store().set(key, name, value)) changed_ = true;
}

}  // namespace registry
