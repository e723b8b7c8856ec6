/*
 * Reads an abook address file as a stream, one contact per call of next(), so that it holds one
 * contact and not the whole file. A section line closes the contact before it and opens the next;
 * the lines between go through take() and set() into entry_. open_, entry_ and why_ carry over
 * between calls, and a non-empty why_ means that the contact will come out as Skipped.
 */
#include "exchange/abook/abook_file.h"

#include "common/text/ascii.h"
#include "common/text/utf8.h"

#include <algorithm>

namespace abook {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kBlanks = " \t";
// A line is held up to where it is sure to be too long: a name at its longest, "=", and a
// value one byte over its limit.
constexpr std::size_t kLineBytes = kMaxNameBytes + 1 + kMaxValueBytes + 1;

std::string lineText(long line) { return "line " + std::to_string(line); }

// "[0]" of a contact, "[format]" of the file: the name between the brackets.
bool isSection(std::string_view line) { return line.size() >= 2 && line.front() == '[' && line.back() == ']'; }

// Needs a line that passed isSection(); on a shorter one size() - 2 would wrap round.
bool isFormat(std::string_view section) {
    return text::equalsIgnoringCase(text::trim(section.substr(1, section.size() - 2), kBlanks), "format");
}

// A line as it reads without its line end, and blanks around it.
std::string_view trimmedLine(std::string_view line) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return text::trim(line, kBlanks);
}

}  // namespace

// A missing field and an empty one look the same. Names are stored in lower case, so ask in lower
// case.
std::string_view Entry::value(std::string_view name) const {
    for (const Field& f : fields)
        if (f.name == name) return f.value;
    return {};
}

Reader::Reader(std::istream& in) : in_(*in.rdbuf()) {}

bool Reader::readLine() {
    line_.clear();
    cut_ = false;
    int c = in_.sbumpc();
    // Only an end of file before the first character ends the reading; a last line without a line
    // end still counts.
    if (c == std::char_traits<char>::eof()) return false;
    ++lineNo_;
    for (; c != std::char_traits<char>::eof() && c != '\n'; c = in_.sbumpc()) {
        if (line_.size() < kLineBytes) {
            line_.push_back(static_cast<char>(c));
        } else {
            cut_ = true;  // the rest of the line streams by
        }
    }
    if (first_) {
        first_ = false;
        if (std::string_view(line_).starts_with(kByteOrderMark)) line_.erase(0, kByteOrderMark.size());
    }
    return true;
}

void Reader::begin(long line) {
    entry_ = Entry{};
    entry_.line = line;
    held_ = 0;
    why_.clear();
    open_ = true;
}

Reader::Result Reader::finish(Entry& entry, Skipped& skipped) {
    open_ = false;
    if (!why_.empty()) {
        skipped = Skipped{entry_.line, std::move(why_)};
        why_.clear();
        return Result::Skipped;
    }
    entry = std::move(entry_);
    entry_ = Entry{};
    return Result::Entry;
}

void Reader::set(std::string name, std::string_view value) {
    const auto same = std::find_if(entry_.fields.begin(), entry_.fields.end(),
                                   [&](const Field& f) { return f.name == name; });
    // The last value of a repeated name wins, and the old one's bytes leave the total first.
    if (same != entry_.fields.end()) {
        held_ -= same->value.size();
        entry_.fields.erase(same);
    }
    // Converted before it is counted, since the text can grow as UTF-8.
    std::string utf8 = text::utf8OrCp1252(std::string(value));  // abook writes what the terminal gave it
    held_ += utf8.size();
    if (held_ > kMaxEntryBytes) {
        why_ = "its values run over " + std::to_string(kMaxEntryBytes >> 20) + " MiB";
        entry_.fields.clear();  // passed over: nothing more is held
        return;
    }
    entry_.fields.push_back(Field{std::move(name), std::move(utf8)});
}

void Reader::take(std::string_view line) {
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos || equals > kMaxNameBytes) {
        if (line.size() > kMaxNameBytes)
            why_ = lineText(lineNo_) + ": the field name runs over " + std::to_string(kMaxNameBytes >> 10) + " KiB";
        return;  // abook passes a line without "=" over too
    }
    std::string name = text::lowered(text::trim(line.substr(0, equals), kBlanks));
    if (name.empty()) return;
    std::string_view value = line.substr(equals + 1);
    // In a cut line the last byte held is not the line's end, so a "\r" there belongs to the
    // value.
    if (!value.empty() && value.back() == '\r' && !cut_) value.remove_suffix(1);
    if (cut_ || value.size() > kMaxValueBytes) {
        // Only this field is lost; the contact goes on and names it in dropped.
        entry_.dropped.push_back(name + " (a value over " + std::to_string(kMaxValueBytes >> 20) + " MiB on " +
                                 lineText(lineNo_) + ")");
        return;
    }
    set(std::move(name), value);
}

Reader::Result Reader::next(Entry& entry, Skipped& skipped) {
    while (readLine()) {
        const std::string_view line = trimmedLine(line_);
        // A cut line may happen to have "]" as its last held byte, so it is not taken for a
        // section.
        if (!cut_ && isSection(line)) {
            const bool wasOpen = open_;
            Result result = Result::End;
            // Must come before begin(), which overwrites entry_. The new contact is then already
            // open when the finished one is returned, and the next call goes on inside it.
            if (wasOpen) result = finish(entry, skipped);
            if (!isFormat(line)) begin(lineNo_);  // "[format]" holds no contact
            if (wasOpen) return result;
            continue;
        }
        if (!open_ || !why_.empty() || line.empty() || line.front() == '#') continue;
        // Given untrimmed, so that blanks around the value are kept.
        take(line_);
    }
    // No section line follows the last contact, so the end of the file closes it; the call after
    // that gives End.
    if (open_) return finish(entry, skipped);
    return Result::End;
}

bool looksLikeAbook(std::string_view start) {
    if (start.starts_with(kByteOrderMark)) start.remove_prefix(kByteOrderMark.size());
    while (!start.empty()) {
        const std::size_t end = start.find('\n');
        const std::string_view line = trimmedLine(start.substr(0, end));
        // The first line that is neither blank nor a comment decides.
        if (!line.empty() && line.front() != '#') return isSection(line) && isFormat(line);
        if (end == std::string_view::npos) break;
        start.remove_prefix(end + 1);
    }
    return false;
}

}  // namespace abook
