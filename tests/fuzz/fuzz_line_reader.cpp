// The controller's bytes: collected into reply lines in whatever chunks they
// arrive, each line read as a reply or a status report.
#include "fuzz_support.h"
#include "machine/grbl_status.h"
#include "machine/line_reader.h"
#include "machine/streamer.h"

using namespace hanko;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    // The first byte chooses the chunk size, so that splits fall everywhere.
    const size_t chunk = 1 + data[0] % 17;
    LineReader reader;
    StatusTracker tracker;
    for (size_t at = 1; at < size; at += chunk) {
        reader.feed(fuzz::bytes(data + at, std::min(chunk, size - at)));
        while (const auto line = reader.takeLine()) {
            if (line->size() > LineReader::kMaxLine)
                __builtin_trap();
            Streamer::isReply(*line);
            Streamer::replyLogText(*line);
            if (const auto report = parseStatusReport(*line)) {
                tracker.take(*report);
                stateText(report->state);
                statusText(tracker);
            }
        }
    }
    reader.takePartial();
    return 0;
}
