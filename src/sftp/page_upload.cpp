#include "sftp/page_upload.h"

#include <utility>

namespace tv::sftp {
namespace {

// One request whose reply is a status; OK is success, anything else a refusal.
Step statusOf(Exchange& exchange, const std::string& request, const std::string& doing)
{
    std::string failure;
    const std::optional<Packet> reply = exchange.call(request, failure);
    if (!reply)
        return Step::broken(doing + ": " + failure);
    const std::optional<StatusReply> status = parseStatus(*reply);
    if (!status)
        return Step::broken(doing + ": the server answered with no status");
    if (status->code != static_cast<std::uint32_t>(StatusCode::Ok))
        return Step::refused(doing + ": " + describe(*status));
    return {};
}

class PageWriter {
public:
    PageWriter(Exchange& exchange, const RemoteTarget& target) : m_exchange(exchange), m_target(target) {}

    Step write(std::string_view bytes, bool posixRename, const std::function<void(std::size_t)>& acknowledged)
    {
        Step step = open();
        if (step.ok)
            step = writeAll(bytes, acknowledged);
        if (!m_handle.empty() && !step.lost) {
            const Step closed = close();
            if (step.ok)
                step = closed;
        }
        if (step.ok)
            step = posixRename ? renameInOneStep() : removeAndRename();
        // What was written must not stay behind on a connection that still answers.
        if (!step.ok && !step.lost && m_created)
            statusOf(m_exchange, removeRequest(m_exchange.newId(), m_target.temporary), "removing");
        return step;
    }

private:
    Step open()
    {
        const std::string doing = "creating " + m_target.temporary;
        std::string failure;
        const std::optional<Packet> reply = m_exchange.call(
            openRequest(m_exchange.newId(), m_target.temporary, kOpenWrite | kOpenCreate | kOpenTruncate), failure);
        if (!reply)
            return Step::broken(doing + ": " + failure);
        if (const std::optional<StatusReply> status = parseStatus(*reply))
            return Step::refused(doing + ": " + describe(*status));
        const std::optional<HandleReply> handle = parseHandle(*reply);
        if (!handle)
            return Step::broken(doing + ": the server answered with no handle");
        m_handle = handle->handle;
        m_created = true;
        return {};
    }

    Step writeAll(std::string_view bytes, const std::function<void(std::size_t)>& acknowledged)
    {
        for (std::size_t offset = 0; offset < bytes.size(); offset += kWriteChunk) {
            const std::string_view chunk = bytes.substr(offset, kWriteChunk);
            Step step = statusOf(m_exchange, writeRequest(m_exchange.newId(), m_handle, offset, chunk),
                                 "writing " + m_target.temporary);
            if (!step.ok)
                return step;
            if (acknowledged)
                acknowledged(chunk.size());
        }
        return {};
    }

    // The server may report a failed write only when the file is closed.
    Step close()
    {
        const std::string handle = std::exchange(m_handle, {});
        return statusOf(m_exchange, closeRequest(m_exchange.newId(), handle), "closing " + m_target.temporary);
    }

    Step renameInOneStep()
    {
        return statusOf(m_exchange, posixRenameRequest(m_exchange.newId(), m_target.temporary, m_target.page),
                        "renaming " + m_target.temporary + " to " + m_target.page);
    }

    Step removeAndRename()
    {
        std::string failure;
        const std::optional<Packet> reply = m_exchange.call(removeRequest(m_exchange.newId(), m_target.page), failure);
        if (!reply)
            return Step::broken("removing " + m_target.page + ": " + failure);
        const std::optional<StatusReply> status = parseStatus(*reply);
        if (!status)
            return Step::broken("removing " + m_target.page + ": the server answered with no status");
        // The first upload finds no page to remove.
        if (status->code != static_cast<std::uint32_t>(StatusCode::Ok) &&
            status->code != static_cast<std::uint32_t>(StatusCode::NoSuchFile))
            return Step::refused("removing " + m_target.page + ": " + describe(*status));
        return statusOf(m_exchange, renameRequest(m_exchange.newId(), m_target.temporary, m_target.page),
                        "renaming " + m_target.temporary + " to " + m_target.page);
    }

    Exchange& m_exchange;
    const RemoteTarget& m_target;
    std::string m_handle;
    bool m_created = false;
};

} // namespace

RemoteTarget remoteTarget(std::string_view folder, std::string_view name, std::string_view temporary)
{
    std::string prefix(folder);
    if (!prefix.empty() && prefix.back() != '/')
        prefix += '/';
    return {prefix + std::string(name), prefix + std::string(temporary)};
}

Step uploadPage(Exchange& exchange, const RemoteTarget& target, std::string_view bytes, bool posixRename,
                const std::function<void(std::size_t)>& acknowledged)
{
    return PageWriter(exchange, target).write(bytes, posixRename, acknowledged);
}

} // namespace tv::sftp
