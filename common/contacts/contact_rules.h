#pragma once
// The rules a stored contact follows whoever writes it: the records window's save and the
// exchange's import both apply them, and the window's web page label opens what they say.

#include <optional>
#include <string>
#include <string_view>

namespace contacts {

inline constexpr std::string_view kMale = "MALE";
inline constexpr std::string_view kFemale = "FEMALE";

// kMale for "Mr.", kFemale for "Ms." and "Mrs."; nothing for any other text (letter case
// and dot count, nothing trimmed).
std::optional<std::string_view> sexOfCategory(std::string_view category);

// The age stored with a year of birth: the difference of the years alone, whether or not
// the birthday has come this year.
std::string ageFromBirthYear(int currentYear, long long birthYear);

// What the Webpage column holds for a contact without a web page.
inline constexpr std::string_view kNoWebpage = "No Webpage";

// Exactly the marker: another letter case is a page like any other.
bool isNoWebpage(std::string_view webpage);
// The column for a page: the marker when the page is empty, else the page unchanged.
std::string webpageColumn(std::string_view page);
// The page a column holds: empty for the marker.
std::string webpageOfColumn(std::string_view column);

// The address a stored web page opens: the page itself when it starts with "http://" or
// "https://" (letter case aside), else "http://" and the page.
std::string addressOfWebpage(std::string_view webpage);
// The web page kept for an address: "http://" is dropped (the address gets it back) unless
// nothing, or another such address, follows it; "https://" stays.
std::string webpageOfAddress(std::string_view address);

}  // namespace contacts
