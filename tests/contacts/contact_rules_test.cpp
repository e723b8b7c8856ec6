// The contact rules that the records window and the exchange both apply, without either.

#include "common/contacts/contact_rules.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

namespace {

using contacts::addressOfWebpage;
using contacts::webpageOfAddress;

TEST(Sex, FollowsTheThreeFormsOfAddressExactly) {
    const struct {
        std::string_view category;
        std::optional<std::string_view> sex;
    } cases[] = {
        {"Mr.", "MALE"}, {"Ms.", "FEMALE"}, {"Mrs.", "FEMALE"},
        // letter case, the dot and blanks count: the window refuses these, the exchange
        // hands over the trimmed form it found
        {"mr.", std::nullopt}, {"ms.", std::nullopt}, {"mrs.", std::nullopt}, {"MR.", std::nullopt},
        {"MS.", std::nullopt}, {"MRS.", std::nullopt}, {"Mr", std::nullopt}, {"Ms", std::nullopt},
        {"Mrs", std::nullopt}, {" Mr.", std::nullopt}, {"Ms. ", std::nullopt}, {"Miss", std::nullopt},
        {"Dr.", std::nullopt}, {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(contacts::sexOfCategory(c.category), c.sex) << "'" << c.category << "'";
}

TEST(Age, IsTheDifferenceOfTheYearsAlone) {
    const struct {
        int currentYear;
        long long birthYear;
        const char* age;
    } cases[] = {
        {2024, 1980, "44"}, {2026, 2026, "0"}, {2026, 1920, "106"},
        {2024, 0, "2024"},  // an empty year box is the number 0; the checks before the save refuse it
    };
    for (const auto& c : cases) EXPECT_EQ(contacts::ageFromBirthYear(c.currentYear, c.birthYear), c.age) << c.birthYear;
}

TEST(NoWebpage, IsTheMarkerExactlyAndStandsForAnEmptyPage) {
    const struct {
        std::string_view column;
        bool none;
    } markers[] = {
        {"No Webpage", true}, {"no webpage", false}, {"NO WEBPAGE", false}, {"No Webpage ", false},
        {" No Webpage", false}, {"No  Webpage", false}, {"", false},
    };
    for (const auto& m : markers) {
        EXPECT_EQ(contacts::isNoWebpage(m.column), m.none) << "'" << m.column << "'";
        EXPECT_EQ(contacts::webpageOfColumn(m.column), m.none ? "" : std::string(m.column)) << "'" << m.column << "'";
    }
    const struct {
        std::string_view page;
        const char* column;
    } pages[] = {
        {"", "No Webpage"},
        // Blanks are a page here: the window's save trims such a box to empty text after
        // this, the exchange trims before it and stores the marker.
        {"   ", "   "},
        {"a.example.com", "a.example.com"},
    };
    for (const auto& p : pages) {
        EXPECT_EQ(contacts::webpageColumn(p.page), p.column) << "'" << p.page << "'";
        EXPECT_EQ(contacts::webpageOfColumn(contacts::webpageColumn(p.page)), p.page) << "comes back";
    }
}

TEST(WebpageAddress, OnlyHttpAndHttpsGoAsTheyAre) {
    const struct {
        std::string_view webpage;
        const char* address;
    } cases[] = {
        {"asha.example.com/a b;$(x)", "http://asha.example.com/a b;$(x)"},
        {"", "http://"},
        {"no webpage", "http://no webpage"},
        {"http://a.example.com", "http://a.example.com"},
        {"HTTPS://b.example.com/x", "HTTPS://b.example.com/x"},
        {"Http://c.example.com", "Http://c.example.com"},
        {"httpx.example.com", "http://httpx.example.com"},
        {"https:/d.example.com", "http://https:/d.example.com"},
        {"ftp://e.example.com", "http://ftp://e.example.com"},
        {"file:///etc/passwd", "http://file:///etc/passwd"},
        {"http:/", "http://http:/"},
    };
    for (const auto& c : cases) EXPECT_EQ(addressOfWebpage(c.webpage), c.address) << "'" << c.webpage << "'";
}

TEST(WebpageAddress, AnAddressKeptAsAPageOpensThatAddressAgain) {
    const struct {
        std::string_view address;
        const char* webpage;
        const char* opens;
    } cases[] = {
        {"http://a.example.com/x", "a.example.com/x", "http://a.example.com/x"},
        {"HTTP://b.example.com", "b.example.com", "http://b.example.com"},
        {"https://c.example.com", "https://c.example.com", "https://c.example.com"},
        // dropping "http://" here would open the https address instead
        {"http://https://d.example.com", "http://https://d.example.com", "http://https://d.example.com"},
        {"http://HTTP://e.example.com", "http://HTTP://e.example.com", "http://HTTP://e.example.com"},
        {"http://", "http://", "http://"},
        // no web address: a page, opened after "http://"
        {"f.example.com", "f.example.com", "http://f.example.com"},
        {"ftp://g.example.com", "ftp://g.example.com", "http://ftp://g.example.com"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(webpageOfAddress(c.address), c.webpage) << c.address;
        EXPECT_EQ(addressOfWebpage(webpageOfAddress(c.address)), c.opens) << c.address;
    }
}

}  // namespace
