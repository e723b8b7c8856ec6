#include "common/data/connection_string.h"

#include "common/text/ascii.h"

#include <algorithm>

namespace data {
namespace {

// Takes text up to the next ";" (and the ";") off the front of `text`.
std::string_view takeUntilSemicolon(std::string_view& text) {
    const std::size_t end = std::min(text.find(';'), text.size());
    const std::string_view part = text.substr(0, end);
    text.remove_prefix(std::min(end + 1, text.size()));
    return part;
}

// A value in braces, "}}" standing for "}"; the text after its closing brace, up to the
// next ";", is dropped. An unclosed brace runs to the end.
std::string takeBracedValue(std::string_view& text) {
    std::string value;
    std::size_t i = 1;
    for (; i < text.size(); ++i) {
        if (text[i] != '}') {
            value += text[i];
        } else if (i + 1 < text.size() && text[i + 1] == '}') {
            value += '}';
            ++i;
        } else {
            break;
        }
    }
    text.remove_prefix(std::min(i + 1, text.size()));
    takeUntilSemicolon(text);
    return value;
}

std::string takeValue(std::string_view& text) {
    const std::size_t start = text.find_first_not_of(" \t");
    if (start != std::string_view::npos && text[start] == '{') {
        text.remove_prefix(start);
        return takeBracedValue(text);
    }
    return std::string(takeUntilSemicolon(text));
}

bool needsBraces(std::string_view value) {
    if (value.find_first_of(";{}") != std::string_view::npos) return true;
    return text::trim(value, text::kBlanks).size() != value.size();  // blanks at either end
}

}  // namespace

ConnectionString parseConnectionString(std::string_view text) {
    ConnectionString out;
    while (!text.empty()) {
        const std::size_t equals = text.find('=');
        const std::size_t semicolon = text.find(';');
        if (equals == std::string_view::npos || semicolon < equals) {  // a part without a value
            takeUntilSemicolon(text);
            continue;
        }
        const std::string key = text::lowered(text::trim(text.substr(0, equals), text::kBlanks));
        text.remove_prefix(equals + 1);
        std::string value = takeValue(text);
        if (key == "data source" || key == "dsn") {
            out.dataSource = text::trim(value, text::kBlanks);
        } else if (key == "password" || key == "pwd") {
            out.password = std::move(value);  // a password keeps its spaces
        }
    }
    return out;
}

std::string connectionStringValue(std::string_view value) {
    if (!needsBraces(value)) return std::string(value);
    std::string out = "{";
    for (const char c : value) {
        out += c;
        if (c == '}') out += '}';
    }
    out += '}';
    return out;
}

}  // namespace data
