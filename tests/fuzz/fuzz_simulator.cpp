// The built-in controller takes whatever a host sends it.
#include "fuzz_support.h"
#include "machine/grbl_simulator.h"

using namespace hanko;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    GrblSimulator sim(false);
    qsizetype replied = 0;
    QObject::connect(&sim, &GrblSimulator::reply, [&](const QByteArray &b) { replied += b.size(); });
    sim.powerOn();
    // The first byte: unlock first or not, and the chunk size.
    if (data[0] & 1)
        sim.receive("$X\r");
    const size_t chunk = 1 + (data[0] >> 1) % 31;
    for (size_t at = 1; at < size; at += chunk)
        sim.receive(fuzz::bytes(data + at, std::min(chunk, size - at)));
    sim.receive("?");
    return 0;
}
