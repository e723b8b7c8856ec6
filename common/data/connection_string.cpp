#include "common/data/connection_string.h"

#include <algorithm>
#include <cctype>

namespace data {
namespace {

std::string_view trimmed(std::string_view s) {
    const auto isSpace = [](char c) { return c == ' ' || c == '\t'; };
    while (!s.empty() && isSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && isSpace(s.back())) s.remove_suffix(1);
    return s;
}

std::string lowered(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

}  // namespace

ConnectionString parseConnectionString(std::string_view text) {
    ConnectionString out;
    while (!text.empty()) {
        const std::size_t end = std::min(text.find(';'), text.size());
        const std::string_view part = text.substr(0, end);
        text.remove_prefix(std::min(end + 1, text.size()));

        const std::size_t equals = part.find('=');
        if (equals == std::string_view::npos) continue;
        const std::string key = lowered(trimmed(part.substr(0, equals)));
        const std::string_view value = part.substr(equals + 1);
        if (key == "data source" || key == "dsn") {
            out.dataSource = trimmed(value);
        } else if (key == "password" || key == "pwd") {
            out.password = value;  // a password keeps its spaces
        }
    }
    return out;
}

}  // namespace data
