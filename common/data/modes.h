#pragma once
// The two modes of the register and where each keeps its records. Each window tells the
// mode apart in its own way (the records window's flag label, its title); what a mode
// means for the data is said here once.

#include <string>
#include <string_view>

namespace modes {

enum class Mode { Public, Personal };

// The table of a mode's records.
constexpr std::string_view tableOf(Mode mode) { return mode == Mode::Public ? "reminder" : "personal"; }

// The data source of the records window and the record counter: each mode has its own.
constexpr std::string_view dataSourceOf(Mode mode) { return mode == Mode::Public ? "reminder" : "personal"; }
// The one the other windows (search, reminder, deleted records) reach either table through.
inline constexpr std::string_view kBothTablesDataSource = "reminder";

// The one query every cursor is opened with.
inline std::string selectAllFrom(std::string_view table) { return "Select * from " + std::string(table); }

}  // namespace modes
