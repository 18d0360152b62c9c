// The desktop's change stream as it arrives from a server, in pieces cut
// anywhere: the events do not depend on where the pieces were cut, the memory an
// event takes is bounded, and every event's data either reads as a change or is
// passed over, without a crash.
#include "fuzz_checks.h"

#include "net/change_event_wire.h"
#include "net/event_stream_parser.h"

using namespace velmo;
using fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    // The first byte says where the pieces are cut, the rest is the stream.
    const qsizetype piece = data[0] + 1;
    const QByteArray stream = fuzz::bytesOf(data + 1, size - 1);

    EventStreamParser whole;
    const QList<StreamEvent> expected = whole.feed(stream);
    const QStringList comments = whole.takeComments();

    EventStreamParser cut;
    QList<StreamEvent> events;
    for (qsizetype at = 0; at < stream.size(); at += piece)
        events += cut.feed(stream.mid(at, piece));
    require(events == expected, "the events depend on where the stream was cut");
    require(cut.takeComments() == comments, "the comments depend on where the stream was cut");

    for (const StreamEvent &event : events) {
        require(event.data.size() <= EventStreamParser::kMaxEventBytes, "an event holds more than the limit");
        bool ok = false;
        const qint64 seq = event.id.toLongLong(&ok);
        if (const std::optional<WireChange> change = readWireChange(ok ? seq : 1, event.data))
            require(change->event.path.isValid(), "a change without a path was read");
    }
    return 0;
}
