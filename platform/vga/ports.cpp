// The port table: which device answers each I/O address.
#include "platform/vga/ports.h"

#include "platform/vga/vga.h"

namespace vga {
namespace {

// A device's inclusive port span and its handlers; each handler gets the full port number, so one
// device can tell its index port from its data port.
struct PortRange {
    uint16_t first, last;
    uint8_t (*in)(uint16_t port);
    void (*out)(uint16_t port, uint8_t value);
};

constexpr PortRange kPortTable[] = {
    {0x3C4, 0x3C5, ports::registers_in, ports::registers_out},           // sequencer
    {0x3C6, 0x3C9, ports::dac_in, ports::dac_out},                       // DAC
    {0x3CD, 0x3CD, ports::segment_select_in, ports::segment_select_out}, // Tseng
    {0x3CE, 0x3CF, ports::registers_in, ports::registers_out},           // graphics controller
    {0x3D4, 0x3D5, ports::registers_in, ports::registers_out},           // CRTC
};

// Linear search; the first matching range wins, so ranges must not overlap. Ports between them,
// such as 3CAh, match none.
const PortRange* device_at(uint16_t port) {
    for (const PortRange& range : kPortTable)
        if (port >= range.first && port <= range.last) return &range;
    return nullptr;
}

} // namespace

uint8_t inportb(uint16_t port) {
    const PortRange* device = device_at(port);
    // A port no device answers floats and reads FFh.
    return device ? device->in(port) : 0xFF;
}

void outportb(uint16_t port, uint8_t value) {
    // Writes to a port no device answers are dropped.
    if (const PortRange* device = device_at(port)) device->out(port, value);
}

} // namespace vga
