#include "common/contacts/contact_rules.h"

#include "common/text/ascii.h"

namespace contacts {
namespace {

constexpr std::string_view kHttp = "http://";
constexpr std::string_view kHttps = "https://";

using text::startsWithIgnoringCase;

// Only these reach the browser as they are: anything else is a page to put after "http://".
bool hasWebScheme(std::string_view address) {
    return startsWithIgnoringCase(address, kHttp) || startsWithIgnoringCase(address, kHttps);
}

}  // namespace

std::optional<std::string_view> sexOfCategory(std::string_view category) {
    if (category == "Mr.") return kMale;
    if (category == "Ms." || category == "Mrs.") return kFemale;
    return std::nullopt;
}

// 2024 and 1990 give "34"; a birth year after the current one gives a negative number, as nothing
// clamps it.
std::string ageFromBirthYear(int currentYear, long long birthYear) { return std::to_string(currentYear - birthYear); }

bool isNoWebpage(std::string_view webpage) { return webpage == kNoWebpage; }

std::string webpageColumn(std::string_view page) { return std::string(page.empty() ? kNoWebpage : page); }

std::string webpageOfColumn(std::string_view column) {
    return isNoWebpage(column) ? std::string() : std::string(column);
}

std::string addressOfWebpage(std::string_view webpage) {
    return hasWebScheme(webpage) ? std::string(webpage) : std::string(kHttp) + std::string(webpage);
}

std::string webpageOfAddress(std::string_view address) {
    if (address.size() > kHttp.size() && startsWithIgnoringCase(address, kHttp) &&
        !hasWebScheme(address.substr(kHttp.size())))
        return std::string(address.substr(kHttp.size()));
    return std::string(address);
}

}  // namespace contacts
