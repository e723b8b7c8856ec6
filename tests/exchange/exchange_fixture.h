#pragma once
// Two contact files for exchanges between them: `source`, with rows put in by the test,
// and an empty `target`; each reached through the layer as the exchange reaches it.

#include "common/data/connection.h"
#include "common/data/contact_table.h"
#include "exchange/exchange.h"
#include "tests/support/temp_dir.h"

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace exchange_tests {

inline constexpr int kYear = 2026;
inline constexpr const char* kPassword = "wexlunod4736";

using Rows = std::vector<std::vector<std::string>>;

class ContactFile {
public:
    explicit ContactFile(const std::filesystem::path& file);
    data::ContactTable& table() { return *table_; }
    data::Connection& connection() { return connection_; }
    void add(const std::vector<std::string>& columns);  // the thirteen, as text
    Rows rows();  // stored order, each column as text
    void execute(const std::string& sql);  // straight on the file

private:
    std::filesystem::path file_;
    data::Connection connection_;
    std::unique_ptr<data::ContactTable> table_;
};

struct ExchangeFixture {
    testing_support::TempDir dir;
    ContactFile source{dir / "source.mdb"};
    ContactFile target{dir / "target.mdb"};
};

exchange::Options options();  // kYear, no progress

// The table's export in `format` as text.
std::string exported(data::ContactTable& table, exchange::Format format);
exchange::Summary imported(data::ContactTable& table, const std::string& text,
                           std::optional<exchange::Format> format = std::nullopt);

}  // namespace exchange_tests
