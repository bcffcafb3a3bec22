#include "history/play_table.h"

#include "history/stored_play.h"

#include <algorithm>
#include <charconv>

namespace tv::history {
namespace {

using Value = SqlConnection::Value;

std::string columnList()
{
    std::string list;
    for (const char* column : kPlayColumns)
        list += std::string(list.empty() ? "" : ", ") + column;
    return list;
}

std::string insertSql()
{
    std::string values;
    for (std::size_t i = 0; i < kPlayColumns.size(); ++i)
        values += (i ? ", ?" : "?") + std::to_string(i + 1);
    return "INSERT INTO plays (" + columnList() + ") VALUES (" + values + ")";
}

// Every column but the id (?1) and the station (?2), which make the play what it is.
std::string updateSql()
{
    std::string sets;
    for (std::size_t i = 2; i < kPlayColumns.size(); ++i)
        sets += std::string(sets.empty() ? "" : ", ") + kPlayColumns[i] + " = ?" + std::to_string(i + 1);
    return "UPDATE plays SET " + sets + " WHERE id = ?1 AND station = ?2";
}

std::optional<std::int64_t> numberOf(const Value& text)
{
    std::int64_t number = 0;
    if (!text || std::from_chars(text->data(), text->data() + text->size(), number).ec != std::errc())
        return std::nullopt;
    return number;
}

std::string withType(std::string sql, const std::string& placeholder, const std::string& type)
{
    for (std::size_t at = sql.find(placeholder); at != std::string::npos; at = sql.find(placeholder, at))
        sql.replace(at, placeholder.size(), type);
    return sql;
}

} // namespace

PlayTable::PlayTable(SqlConnection& connection, const SqlDialect& dialect, std::string station)
    : m_connection(connection), m_dialect(dialect), m_station(cleanText(station))
{
}

std::vector<std::string> PlayTable::schemaSteps(const SqlDialect& dialect)
{
    const std::vector<std::string> steps{
        "CREATE TABLE plays (id {KEY} PRIMARY KEY NOT NULL, station TEXT NOT NULL, start_local {KEY} NOT NULL,"
        " utc_offset INTEGER NOT NULL, artist TEXT NOT NULL, title TEXT NOT NULL, categories TEXT NOT NULL,"
        " published TEXT NOT NULL, outcomes TEXT NOT NULL, listeners TEXT NOT NULL, service_listeners INTEGER,"
        " duration_s {BIG}, album TEXT NOT NULL, label TEXT NOT NULL, isrc TEXT NOT NULL)",
        "CREATE INDEX plays_by_start ON plays (station, start_local)",
        // The instant, for the order of plays: the local time alone repeats an hour when the clocks go back.
        "ALTER TABLE plays ADD COLUMN start_utc_ms {BIG}",
        "UPDATE plays SET start_utc_ms = (" + dialect.secondsOf("start_local") + " - utc_offset * 60) * 1000",
        "ALTER TABLE plays ADD COLUMN log TEXT",
        "ALTER TABLE plays ADD COLUMN line_offset {BIG}",
        "ALTER TABLE plays ADD COLUMN writer TEXT NOT NULL DEFAULT ''",
        "CREATE INDEX plays_by_line ON plays (station, log, line_offset)",
        "ALTER TABLE plays ADD COLUMN length_ms {BIG}",
    };
    std::vector<std::string> written;
    for (const std::string& step : steps)
        written.push_back(withType(withType(step, "{KEY}", dialect.orderedText), "{BIG}", dialect.bigInteger));
    return written;
}

int PlayTable::schemaVersion(SqlConnection& connection, const SqlDialect& dialect)
{
    const std::vector<SqlConnection::Row> found = connection.query(dialect.schemaVersion);
    if (found.empty() || found[0].empty())
        return 0;
    return static_cast<int>(numberOf(found[0][0]).value_or(0));
}

void PlayTable::refuseNewer(int version)
{
    if (version > kSchemaVersion)
        throw SqlFailure{"written by a newer Trackvane (schema version " + std::to_string(version) +
                         ", this one knows up to " + std::to_string(kSchemaVersion) + "); it is left as it is"};
}

void PlayTable::migrate(SqlConnection& connection, const SqlDialect& dialect)
{
    for (const std::string& statement : dialect.beginMigration)
        connection.execute(statement);
    // Read within the transaction: another program may have taken the schema forward while this one waited.
    const int version = schemaVersion(connection, dialect);
    refuseNewer(version);
    const std::vector<std::string> steps = schemaSteps(dialect);
    for (int step = version; step < kSchemaVersion; ++step)
        connection.execute(steps[static_cast<std::size_t>(step)]);
    for (const std::string& statement : dialect.recordVersion(kSchemaVersion))
        connection.execute(statement);
    connection.execute("COMMIT");
}

void PlayTable::write(std::span<const PlayRecord> plays)
{
    if (plays.empty())
        return;
    m_connection.execute(m_dialect.beginWrite);
    for (const PlayRecord& play : plays)
        writeOne(play);
    m_connection.execute("COMMIT");
}

void PlayTable::writeOne(const PlayRecord& play)
{
    const StoredRow row = storedRow(inUtf8(play), m_station);
    const std::vector<Value> values(row.begin(), row.end());
    const std::vector<SqlConnection::Row> kept =
        m_connection.query("SELECT writer, duration_s FROM plays WHERE id = ?1", {row[kId]});
    if (kept.empty()) {
        if (play.caughtUp && row[kLog] && row[kLineOffset] &&
            !m_connection
                 .query("SELECT 1 FROM plays WHERE station = ?1 AND log = ?2 AND line_offset >= ?3 LIMIT 1",
                        {m_station, row[kLog], row[kLineOffset]})
                 .empty())
            return;
        m_connection.execute(insertSql(), values);
        endPlayBefore(row, play.start.utcMs);
    } else if (kept[0][0] == row[kWriter]) {
        m_connection.execute(updateSql(), values);
    } else if (row[kDuration] && !kept[0][1]) {
        m_connection.execute("UPDATE plays SET duration_s = ?2 WHERE id = ?1", {row[kId], row[kDuration]});
    }
}

void PlayTable::endPlayBefore(const StoredRow& play, std::int64_t beganUtcMs)
{
    if (!play[kLog] || !play[kLineOffset])
        return;
    const std::vector<SqlConnection::Row> before = m_connection.query(
        "SELECT id, start_utc_ms, duration_s FROM plays WHERE station = ?1 AND log = ?2 AND line_offset < ?3"
        " ORDER BY line_offset DESC LIMIT 1",
        {m_station, play[kLog], play[kLineOffset]});
    if (before.empty() || before[0][2])
        return;
    const std::optional<std::int64_t> began = numberOf(before[0][1]);
    if (!began)
        return;
    const std::int64_t seconds = std::max<std::int64_t>(0, (beganUtcMs - *began + 500) / 1000);
    m_connection.execute("UPDATE plays SET duration_s = ?2 WHERE id = ?1", {before[0][0], std::to_string(seconds)});
}

PlayList PlayTable::plays(Day first, Day last)
{
    PlayList found;
    const std::vector<SqlConnection::Row> rows = m_connection.query(
        "SELECT " + columnList() +
            " FROM plays WHERE station = ?1 AND start_local >= ?2 AND start_local < ?3"
            " ORDER BY start_utc_ms, COALESCE(line_offset, -1), id",
        {m_station, dayText(first), dayAfterKey(last)});
    found.plays.reserve(rows.size());
    for (const SqlConnection::Row& values : rows) {
        StoredRow row;
        std::copy_n(values.begin(), std::min(values.size(), row.size()), row.begin());
        try {
            found.plays.push_back(playOfRow(row));
        } catch (const HistoryError& unreadable) {
            found.unreadable.push_back(unreadable.what());
        }
    }
    return found;
}

std::uint64_t PlayTable::removeBefore(Day day)
{
    return m_connection.execute("DELETE FROM plays WHERE station = ?1 AND start_local < ?2",
                                {m_station, dayText(day)});
}

} // namespace tv::history
