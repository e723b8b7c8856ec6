#pragma once
// The per-user registry (HKEY_CURRENT_USER) kept as one REGEDIT4 text file.
//
// Keys are paths with "\" between their parts ("SOFTWARE\ODBC\ODBC.INI\reminder"),
// matched without regard to letter case, as the registry does. A value is a type and
// its raw bytes: a REG_SZ keeps its terminating zero, a REG_DWORD is four bytes,
// little-endian. Every change re-reads the file and rewrites it atomically under a lock,
// so two programs writing at once never lose each other's values or tear the file.
// A Batch makes many changes with one read and at most one rewrite.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace registry {

inline constexpr std::uint32_t REG_SZ = 1;
inline constexpr std::uint32_t REG_DWORD = 4;

struct Value {
    std::uint32_t type = 0;
    std::vector<std::uint8_t> data;

    static Value text(std::string_view s);       // REG_SZ: the bytes of s and one zero
    static Value dword(std::int32_t n);           // REG_DWORD: four bytes, little-endian
    bool operator==(const Value&) const = default;
};

// A store file that cannot be read or written, or a key that is missing.
class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Registry;

namespace detail {
class LockedStore;
}

// An open key: what RegOpenKeyEx / RegCreateKey hand back.
class Key {
public:
    const std::string& path() const { return path_; }
    // RegSetValueEx: an empty name is the key's default value. Other values survive.
    void setValue(std::string_view name, const Value& value) const;
    std::optional<Value> value(std::string_view name) const;

private:
    friend class Registry;
    // The store's file, not the Registry object: a key may outlive the Registry it came from.
    Key(std::filesystem::path file, std::string path) : file_(std::move(file)), path_(std::move(path)) {}
    std::filesystem::path file_;
    std::string path_;
};

class Registry {
public:
    explicit Registry(std::filesystem::path file);

    // ${XDG_CONFIG_HOME:-$HOME/.config}/quillory/registry.reg
    static std::filesystem::path currentUserFile();

    const std::filesystem::path& file() const { return file_; }

    std::optional<Key> openKey(std::string_view subKey) const;  // nothing if it does not exist
    Key createKey(std::string_view subKey) const;                // with any missing parents

    // The text of a REG_SZ value without its terminating zero; nothing for a missing
    // key or value, or a value of another type.
    std::optional<std::string> readText(std::string_view subKey, std::string_view name) const;

private:
    friend class Key;
    void setValue(const std::string& key, std::string_view name, const Value& value) const;
    std::optional<Value> value(const std::string& key, std::string_view name) const;

    std::filesystem::path file_;
};

// Changes made together: the store is read once, under its lock, which is held until the
// batch ends; keys opened here act on that copy, and commit() rewrites the file once, and
// only when something changed. A batch that ends without commit() writes nothing.
class Batch {
public:
    // A key of the batch, usable while the batch lasts.
    class Key {
    public:
        const std::string& path() const { return path_; }
        void setValue(std::string_view name, const Value& value) const;

    private:
        friend class Batch;
        Key(Batch& batch, std::string path) : batch_(&batch), path_(std::move(path)) {}
        Batch* batch_;
        std::string path_;
    };

    explicit Batch(const Registry& registry);
    ~Batch();
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;

    std::optional<Key> openKey(std::string_view subKey);  // nothing if it does not exist
    Key createKey(std::string_view subKey);                // with any missing parents
    void commit();

private:
    void setValue(const std::string& key, std::string_view name, const Value& value);

    std::unique_ptr<detail::LockedStore> store_;
    bool changed_ = false;
};

}  // namespace registry
