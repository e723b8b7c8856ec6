#pragma once
// Contacts as CSV rows: our own thirteen columns (the table's, in its order), or the
// columns that the big webmail and office programs export, told by their header names.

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
    // Nothing when no column of the header says a name: then it is no file of contacts.
    static std::optional<CsvColumns> ofHeader(const std::vector<std::string>& header);
    Incoming contactOf(const std::vector<std::string>& row) const;

    enum class Field {
        RecNo, Name, Given, Middle, Family, Prefix, Gender, Birthday, BirthYear, BirthMonth, BirthDay,
        Phone, Mobile, Street, City, Country, Email, Webpage, Category, PhoneType, PhoneValue, Ignored
    };

private:
    struct Column {
        Field field;
        std::string header;  // as written
        int group = 0;       // "Phone 2 - Value" is in group 2
    };
    std::vector<Column> columns_;
};

}  // namespace exchange
