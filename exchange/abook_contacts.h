#pragma once
// abook's entries as contacts (the file: abook/abook_file.h). An entry is read as the card
// abook itself makes of it, and that card fills the columns as any card does
// (vcard_contacts.h); what no column holds is kept with the contact and written back by
// every vCard export.
//   name                  FN                   Name
//   phone                 TEL;TYPE=home        Phone
//   workphone             TEL;TYPE=work        Phone when there is no phone; else kept
//   mobile                TEL;TYPE=cell        Mobile
//   fax                   TEL;TYPE=fax         kept; Phone when there is no phone or workphone
//   email (a comma list)  one EMAIL each       Email the first; the others kept
//   address, address2     ADR street, a line each   Address; address_lines (comma-parted
//                                              lines) stands for address when there is none
//   city, country         ADR locality, country     City, Country
//   state, zip            ADR region, postal code   kept
//   url                   URL                  Webpage
//   anniversary           a date: the birthday, as abook gives it in its own vCards (BDAY),
//                         "YYYY-MM-DD" or "--MM-DD"      DOB; not a date: kept as
//                         X-ABOOK-ANNIVERSARY
//   nick, notes           NICKNAME, NOTE       kept
//   any other field       X-ABOOK-NAME         kept
// Values are read as abook holds them from a vCard it read: "\n" is a line break, "\," a
// comma, "\;" a semicolon and "\\" a backslash.

#include "exchange/abook/abook_file.h"
#include "exchange/contact.h"

namespace exchange {

// The contact; what it brings beyond the columns is named in Incoming::keptNotShown by
// abook's field names. An entry that is no more than the columns keeps no card.
Incoming contactOfEntry(const abook::Entry& entry);

}  // namespace exchange
