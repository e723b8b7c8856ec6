/*
 * Converts both ways through Contact: syncedCard goes from columns to version 4 text, rowOfCard
 * from a parsed card to columns, and syncedCardOf chains the two, so that a card passes through
 * the same columns as a row.
 */
#include "exchange/sync_cards.h"

#include "exchange/contact.h"
#include "exchange/vcard_contacts.h"


namespace exchange {

std::string syncedCard(const std::vector<data::Value>& columns, const std::string& uid, const std::string& kept) {
    Contact contact = fromColumns(columns);
    contact.uid = uid;
    return cardText(contact, vcard::Version::V4, kept);
}

CardAsRow rowOfCard(const vcard::Card& card, int currentYear) {
    Incoming in = contactOfCard(card);
    CardAsRow out;
    out.uid = in.contact.uid;
    out.skipWhy = std::move(in.skipWhy);
    out.kept = std::move(in.kept);
    out.columns = toColumns(in.contact, currentYear);
    return out;
}

std::string syncedCardOf(const vcard::Card& card, const data::Value& recNo, const std::string& uid,
                         int currentYear) {
    CardAsRow asRow = rowOfCard(card, currentYear);
    // Set after the conversion, which fills this column from the card itself.
    asRow.columns[0] = recNo;
    return syncedCard(asRow.columns, uid, asRow.kept);
}

}  // namespace exchange
