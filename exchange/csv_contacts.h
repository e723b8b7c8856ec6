#pragma once
// Contacts as CSV rows: our own thirteen columns (the table's, in its order), or the
// columns that the big webmail and office programs export, told by their header names:
// of several columns for one of ours, the one whose kind comes first fills it.

#include "exchange/contact.h"

#include <optional>
#include <string>
#include <vector>

namespace exchange {

// RecNo, Name, DOB, Age, Sex, Phone, Mobile, Address, City, Country, Email, Webpage, Category.
const std::vector<std::string>& ourHeader();
// A contact as a row under ourHeader(): DOB as "1985-04-12", or "--04-12" without a year.
std::vector<std::string> csvRow(const Contact& contact);

class CsvColumns {
public:
    // Nothing when no column of the header says a name, nickname, organisation or e-mail
    // address: then it is no file of contacts.
    static std::optional<CsvColumns> ofHeader(const std::vector<std::string>& header);
    Incoming contactOf(const std::vector<std::string>& row) const;

    enum class Field {
        RecNo, Name, Given, Middle, Family, Prefix, Nickname, Organization, Gender, Birthday, BirthYear,
        BirthMonth, BirthDay, Phone, Mobile, Street, City, Country, Email, Webpage, Category, PhoneType,
        PhoneValue, EmailType, EmailValue, WebsiteType, WebsiteValue, Ignored
    };
    // What kind of number, address or page a column holds: of several for one field, the
    // kind decides which one fills it (see csv_contacts.cpp).
    enum class Kind { Plain, Home, Main, Mobile, Work, Other, Profile, PagerOrFax };
    // How the program that wrote the file orders a date's numbers ("20/01/1991").
    enum class DayOrder { Unknown, DayFirst, MonthFirst };

private:
    struct Column {
        Field field;
        Kind kind;
        std::string header;  // as written
        int group = 0;       // "Phone 2 - Value" is in group 2
    };
    std::vector<Column> columns_;
    DayOrder dayOrder_ = DayOrder::Unknown;
};

}  // namespace exchange
