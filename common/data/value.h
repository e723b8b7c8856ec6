#pragma once
// A column value of the one general kind the windows use: null, text, number or date.

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace data {

struct Date {
    int year = 0;
    int month = 0;
    int day = 0;
    auto operator<=>(const Date&) const = default;

    bool isValid() const;            // a real calendar date (29 February only in leap years)
    std::string iso() const;         // "YYYY-MM-DD", the stored form
    static bool parseIso(const std::string& text, Date& out);
};

class Value {
public:
    enum class Kind { Null, Text, Number, Date };

    Value() = default;  // null
    Value(std::string text) : v_(std::move(text)) {}
    Value(const char* text) : v_(std::string(text)) {}
    Value(double number) : v_(number) {}
    Value(int number) : v_(static_cast<double>(number)) {}
    Value(std::int64_t number) : v_(static_cast<double>(number)) {}
    Value(Date date) : v_(date) {}

    // A text from now on, in the buffer of the text held before: a walk reads millions.
    void assignText(std::string_view text);

    Kind kind() const { return static_cast<Kind>(v_.index()); }
    bool isNull() const { return kind() == Kind::Null; }

    // Text of any non-null value (a whole number without decimals, a date as "YYYY-MM-DD");
    // a null fails with kInvalidUseOfNull.
    std::string text() const;
    // A number, or text that holds one; otherwise kTypeMismatch (kInvalidUseOfNull for null).
    double number() const;
    // A date, or text that holds one as "YYYY-MM-DD"; otherwise kTypeMismatch.
    Date date() const;

    bool operator==(const Value&) const = default;

private:
    std::variant<std::monostate, std::string, double, Date> v_;
};

}  // namespace data
