/*
 * Reads REGEDIT4 text into an ordered list of sections and writes it back out. Parsing joins
 * wrapped lines, insists on the header, then sends each key line to addSection, unless that key
 * has a section already, and each value line through LineReader and parseData to put. Lookups and
 * edits share keys_, which maps lowered paths, ancestors included, to positions in sections_;
 * addSection alone grows both, so the two stay in step. Positions are stored rather than pointers
 * because appending can move the sections.
 */
#include "common/registry/store.h"

#include "common/text/ascii.h"

#include <cassert>
#include <cstdio>

namespace registry::detail {
namespace {

constexpr std::string_view kHeader = "REGEDIT4";
constexpr std::string_view kRoot = "HKEY_CURRENT_USER";
constexpr std::uint32_t kRegBinary = 3;

// Takes an unsigned char because a signed char above 0x7f would be negative and pass for a
// control; this way the bytes of UTF-8 letters are let through.
bool isControl(unsigned char c) { return c < 0x20 || c == 0x7f; }

bool hasControl(std::string_view s) {
    for (const char c : s) {
        if (isControl(static_cast<unsigned char>(c))) return true;
    }
    return false;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = text::lowerAscii(c);
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Reads one value line left to right; every read returns false on a malformed line.
class LineReader {
public:
    explicit LineReader(std::string_view line) : rest_(line) {}

    bool atEnd() const { return rest_.empty(); }
    bool take(char c) {
        if (rest_.empty() || rest_.front() != c) return false;
        rest_.remove_prefix(1);
        return true;
    }
    // Consumes nothing on a mismatch, so parseData can try one prefix after another on the same
    // text.
    bool takeWord(std::string_view word) {
        if (!text::startsWithIgnoringCase(rest_, word)) return false;
        rest_.remove_prefix(word.size());
        return true;
    }
    void skipBlanks() {
        while (!rest_.empty() && (rest_.front() == ' ' || rest_.front() == '\t')) rest_.remove_prefix(1);
    }

    // "..." with \\ and \" escaped. A backslash before anything else is kept as written,
    // so a hand-typed "C:\dir" still reads.
    bool quoted(std::string& out) {
        // Without an opening quote nothing is consumed, and parseData can go on to the other
        // forms.
        if (!take('"')) return false;
        out.clear();
        while (!rest_.empty()) {
            const char c = rest_.front();
            rest_.remove_prefix(1);
            if (c == '"') return true;
            // Both "C:\\dir" and "C:\dir" read as C:\dir. In "C:\" the backslash takes the closing
            // quote with it, so the string never ends and the read fails.
            if (c == '\\' && !rest_.empty() && (rest_.front() == '\\' || rest_.front() == '"')) {
                out += rest_.front();
                rest_.remove_prefix(1);
            } else {
                out += c;
            }
        }
        return false;
    }

    // Up to maxDigits hex digits, at least one.
    bool hexNumber(std::uint32_t& out, std::size_t maxDigits) {
        std::size_t digits = 0;
        out = 0;
        // The limit keeps the shift within 32 bits for the 8 digits parseData allows. A ninth
        // digit stays unread and fails the end-of-line check there. For "1f", out goes 0, 1, 31.
        while (!rest_.empty() && hexDigit(rest_.front()) >= 0 && digits < maxDigits) {
            out = out << 4 | static_cast<std::uint32_t>(hexDigit(rest_.front()));
            rest_.remove_prefix(1);
            ++digits;
        }
        return digits > 0;
    }

    // "aa,bb,..." or nothing.
    bool hexBytes(std::vector<std::uint8_t>& out) {
        skipBlanks();
        if (atEnd()) return true;
        // "0a,5" gives 10 and 5. A trailing comma fails because a digit must follow it, and "abc"
        // fails because "c" is left over after the byte ab.
        do {
            skipBlanks();
            std::uint32_t byte = 0;
            if (!hexNumber(byte, 2)) return false;
            out.push_back(static_cast<std::uint8_t>(byte));
            skipBlanks();
        } while (take(','));
        return atEnd();
    }

private:
    std::string_view rest_;
};

std::optional<Value> parseData(LineReader& in) {
    Value value;
    // An unterminated string uses up the whole line before failing, so no later branch matches and
    // the result is nothing.
    if (std::string text; in.quoted(text)) {
        value = Value::text(text);
    } else if (in.takeWord("dword:")) {
        std::uint32_t n = 0;
        if (!in.hexNumber(n, 8)) return std::nullopt;
        // The cast keeps the bit pattern: ffffffff becomes -1.
        value = Value::dword(static_cast<std::int32_t>(n));
    } else if (in.takeWord("hex:")) {
        value.type = kRegBinary;
        if (!in.hexBytes(value.data)) return std::nullopt;
    } else if (in.takeWord("hex(")) {
        if (!in.hexNumber(value.type, 8) || !in.take(')') || !in.take(':')) return std::nullopt;
        if (!in.hexBytes(value.data)) return std::nullopt;
    } else {
        return std::nullopt;
    }
    in.skipBlanks();
    if (!in.atEnd()) return std::nullopt;
    return value;
}

// "[HKEY_CURRENT_USER\path]" gives the path; another root, or a deletion, gives nothing.
std::optional<std::string> parseSectionPath(std::string_view line) {
    // The caller has seen "[" in front and "]" at the back, so the line has at least two
    // characters and the length cannot wrap.
    std::string_view inner = line.substr(1, line.size() - 2);
    if (!text::startsWithIgnoringCase(inner, kRoot)) return std::nullopt;
    inner.remove_prefix(kRoot.size());
    // After the root comes either nothing or a backslash with a path behind it. This turns away
    // HKEY_CURRENT_USERS as well as a bare trailing backslash.
    if (!inner.empty() && !(inner.front() == '\\' && inner.size() > 1)) return std::nullopt;
    if (!inner.empty()) inner.remove_prefix(1);
    if (!isValidKeyPath(inner)) return std::nullopt;
    return std::string(inner);
}

// Lines with regedit's wrapped hex lists ("...,\" and an indented rest) joined back.
std::vector<std::string> logicalLines(std::string_view text) {
    std::vector<std::string> lines;
    bool continuing = false;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text::trim(text.substr(0, end), text::kLineBlanks);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        // A key line never counts as wrapped, whatever it ends with. For the rest, `"a"=hex:01,\`
        // followed by `02` becomes `"a"=hex:01,02`.
        const bool continues = !line.empty() && line.back() == '\\' && line.front() != '[';
        if (continues) line.remove_suffix(1);
        if (continuing) {
            // There is a line to append to, since continuing is set only after an earlier pass has
            // stored one.
            lines.back() += line;
        } else {
            lines.emplace_back(line);
        }
        continuing = continues;
    }
    return lines;
}

// The inverse of LineReader::quoted. Each backslash is doubled, so a hand-typed "C:\dir" is
// written back as "C:\\dir" and reads the same.
std::string quote(std::string_view s) {
    std::string out = "\"";
    for (const char c : s) {
        if (c == '\\' || c == '"') out += '\\';
        out += c;
    }
    out += '"';
    return out;
}

// A REG_SZ that the quoted form gives back byte for byte.
bool isPlainText(const Value& v) {
    // Text without its final zero, or with a control inside, goes out as hex bytes with its type
    // instead. A newline within quotes would split the line when read back.
    if (v.type != REG_SZ || v.data.empty() || v.data.back() != 0) return false;
    for (std::size_t i = 0; i + 1 < v.data.size(); ++i) {
        if (isControl(v.data[i])) return false;  // zero included
    }
    return true;
}

std::string formatData(const Value& v) {
    char buffer[32];
    if (isPlainText(v)) return quote(std::string(v.data.begin(), v.data.end() - 1));
    if (v.type == REG_DWORD && v.data.size() == 4) {
        std::uint32_t n = 0;
        // The bytes are stored lowest first, so the loop starts from the last: 0a 01 00 00 gives
        // 0000010a. A REG_DWORD of another length falls through to the hex form, which keeps its
        // exact bytes.
        for (int i = 3; i >= 0; --i) n = n << 8 | v.data[static_cast<std::size_t>(i)];
        std::snprintf(buffer, sizeof buffer, "dword:%08x", n);
        return buffer;
    }
    std::string out = "hex:";
    if (v.type != kRegBinary) {
        std::snprintf(buffer, sizeof buffer, "hex(%x):", v.type);
        out = buffer;
    }
    for (std::size_t i = 0; i < v.data.size(); ++i) {
        std::snprintf(buffer, sizeof buffer, i ? ",%02x" : "%02x", v.data[i]);
        out += buffer;
    }
    return out;
}

}  // namespace

bool isValidKeyPath(std::string_view path) {
    if (path.empty()) return true;
    if (hasControl(path) || path.front() == '\\' || path.back() == '\\') return false;
    return path.find("\\\\") == std::string_view::npos;
}

// The empty name is valid: it is the key's default value, written as "@".
bool isValidValueName(std::string_view name) { return !hasControl(name); }

std::optional<Store> Store::parse(std::string_view text) {
    if (text.find('\0') != std::string_view::npos) return std::nullopt;
    // Left in place, the mark would become part of the first line, which must equal the header
    // exactly.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    Store store;
    bool seenHeader = false;
    Section* current = nullptr;
    for (const std::string& line : logicalLines(text)) {
        if (line.empty() || line.front() == ';') continue;
        if (!seenHeader) {
            if (line != kHeader) return std::nullopt;
            seenHeader = true;
        } else if (line.front() == '[' && line.back() == ']') {
            std::optional<std::string> path = parseSectionPath(line);
            if (!path) return std::nullopt;
            // A key listed twice, in whatever case, goes on filling its first section. current is
            // set anew at every key line, so it never outlives an addSection that moved the
            // sections.
            current = store.section(*path);
            if (!current) current = &store.addSection(std::move(*path));
        } else {
            LineReader in(line);
            std::string name;
            // "@" leaves the name empty, so it means the same value as "". A value line before the
            // first key line makes the whole text invalid.
            if (!current || !(in.take('@') || in.quoted(name))) return std::nullopt;
            in.skipBlanks();
            if (!in.take('=')) return std::nullopt;
            in.skipBlanks();
            std::optional<Value> value = parseData(in);
            if (!value) return std::nullopt;
            put(*current, name, *value);
        }
    }
    // An empty file is an empty registry; any other text must at least say what it is.
    if (!seenHeader && !text::trim(text, text::kLineBlanks).empty()) return std::nullopt;
    return store;
}

std::string Store::format() const {
    std::string out = std::string(kHeader) + "\n\n";
    for (const Section& s : sections_) {
        out += '[';
        out += kRoot;
        if (!s.path.empty()) out += '\\' + s.path;
        out += "]\n";
        for (const NamedValue& v : s.values) {
            out += v.name.empty() ? "@" : quote(v.name);
            out += '=' + formatData(v.value) + '\n';
        }
        out += '\n';
    }
    return out;
}

bool Store::hasKey(std::string_view path) const { return path.empty() || keys_.count(text::lowered(path)) != 0; }

const Value* Store::find(std::string_view path, std::string_view name) const {
    // A key that exists only through its descendants has no section, so this returns null even
    // though hasKey is true. The pointer returned lasts only until the store is next changed.
    const Section* s = section(path);
    if (!s) return nullptr;
    const auto at = s->valueAt.find(text::lowered(name));
    return at == s->valueAt.end() ? nullptr : &s->values[at->second].value;
}

bool Store::ensureKey(std::string_view path) {
    // Also ends the recursion: the root always exists, and so does the first stored ancestor. With
    // Software\Foo stored, software\foo\Bar is added as Software\Foo\Bar.
    if (hasKey(path)) return false;
    // The parent first; the new child takes the spelling its parent has in the file.
    const std::size_t cut = path.rfind('\\');
    std::string spelled;
    if (cut != std::string_view::npos) {
        ensureKey(path.substr(0, cut));
        spelled = storedSpelling(path.substr(0, cut)) + '\\';
    }
    spelled += path.substr(cut == std::string_view::npos ? 0 : cut + 1);
    addSection(std::move(spelled));
    return true;
}

bool Store::set(std::string_view path, std::string_view name, const Value& value) {
    bool changed = ensureKey(path);
    // A key made just above holds no values yet, so an equal value turns up only in a key that was
    // there before, and the result is then false.
    if (const Value* old = find(path, name); old && *old == value) return changed;
    // A key that exists only through its descendants gets a section of its own now.
    Section* target = section(path);
    if (!target) target = &addSection(storedSpelling(path));
    put(*target, name, value);
    return true;
}

Store::Section* Store::section(std::string_view path) {
    const auto key = keys_.find(text::lowered(path));
    if (key == keys_.end() || key->second.own == kNone) return nullptr;
    return &sections_[key->second.own];
}

const Store::Section* Store::section(std::string_view path) const {
    // The other overload modifies nothing, so the cast only lets both share one lookup.
    return const_cast<Store*>(this)->section(path);
}

// Sections are only ever appended, so an ancestor already indexed keeps the spelling
// of the section that came first.
Store::Section& Store::addSection(std::string path) {
    // For A\B\C as section 0, "a" and "a\b" get {0, kNone} and "a\b\c" gets {0, 0}. If A\B gains
    // section 1 later, its entry becomes {0, 1}. Callers first make sure the key has no section of
    // its own.
    const std::size_t index = sections_.size();
    const std::string key = text::lowered(path);
    for (std::size_t cut = key.find('\\'); cut != std::string::npos; cut = key.find('\\', cut + 1))
        keys_.try_emplace(key.substr(0, cut), KeyEntry{index, kNone});
    KeyEntry& entry = keys_.try_emplace(key, KeyEntry{index, kNone}).first->second;
    assert(entry.own == kNone);
    entry.own = index;
    sections_.push_back(Section{std::move(path), {}, {}});
    return sections_.back();
}

// The path as the file spells it, taken from its own section or a descendant's;
// empty when the key does not exist.
std::string Store::storedSpelling(std::string_view path) const {
    const auto key = keys_.find(text::lowered(path));
    if (key == keys_.end()) return std::string();
    // Lowering ASCII keeps the length, so the prefix lines up: software\foo takes the first 12
    // characters of Software\Foo\Bar.
    return sections_[key->second.spelledBy].path.substr(0, path.size());
}

void Store::put(Section& section, std::string_view name, const Value& value) {
    // The current size is the index the new value will have once pushed. For a known name
    // try_emplace keeps the old index, so a repeated name overwrites in place and the last value
    // wins.
    const auto [at, added] = section.valueAt.try_emplace(text::lowered(name), section.values.size());
    if (added) {
        section.values.push_back(NamedValue{std::string(name), value});
    } else {
        section.values[at->second].value = value;  // the name keeps the case it was first written with
    }
}

}  // namespace registry::detail
