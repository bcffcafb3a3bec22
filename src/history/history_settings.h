#pragma once

#include "history/history_store.h"
#include "history/postgres_history_store.h"
#include "history/report_formats.h"
#include "shell/settings.h"

#include <filesystem>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace tv::history {

// The settings of the play history.
inline constexpr const char* kDatabaseKey = "HistoryDatabase";
inline constexpr const char* kPasswordKey = "HistoryPassword"; // in the secret store
inline constexpr const char* kStationKey = "StationName";
inline constexpr const char* kDaysKey = "HistoryDays";
inline constexpr const char* kTransmissionCategoryKey = "TransmissionCategory";
inline constexpr const char* kDefaultFile = "history.sqlite";

// "HistoryDatabase" read: a PostgreSQL address ("postgresql://user@host:port/name", "postgres://" too; user,
// host and name may be percent-encoded, the port is 5432 when none is given), or a file, taken in the program
// folder when relative; empty is kDefaultFile there. Throws HistoryError for an address it cannot use, and for
// one holding a password: that belongs in the secret store, not in the settings file.
std::variant<std::filesystem::path, PostgresAddress> historyDatabase(const std::string& setting,
                                                                      const std::filesystem::path& programFolder);

// The play history's own files in this folder: the SQLite file the settings name (none for PostgreSQL) and the
// journal of the plays that wait. Throws HistoryError as historyDatabase does.
std::vector<std::filesystem::path> historyFiles(const Settings& settings, const std::filesystem::path& programFolder);

// The store the settings name, for this station. Connects to nothing yet.
std::unique_ptr<HistoryStore> openHistoryStore(const Settings& settings, const std::filesystem::path& programFolder);

// The station as its reports name it: "StationName" and "TransmissionCategory".
ReportService reportService(const Settings& settings);

// "HistoryDays" as a number of days; 0 (keep everything) for anything that is not a whole number above 0.
int historyDays(const Settings& settings);

} // namespace tv::history
