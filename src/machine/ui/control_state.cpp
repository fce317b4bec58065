#include "machine/ui/control_state.h"

namespace hanko::ui {

EnabledControls enabledControls(LinkPhase phase, bool resumePoint)
{
    EnabledControls c;
    const bool open = phase != LinkPhase::NoLink && phase != LinkPhase::Connecting;
    const bool streaming = phase == LinkPhase::ShortCommand || phase == LinkPhase::Running || phase == LinkPhase::Held;
    const bool waiting = phase == LinkPhase::Idle || phase == LinkPhase::Alarm;
    // The device list names the link to make: fixed while one is open or being made.
    c.detect = c.devices = c.usbMode = c.connect = phase == LinkPhase::NoLink;
    c.disconnect = !c.connect;
    c.home = waiting;
    // In alarm the controller refuses everything but homing and the resume, which homes first.
    c.blade = c.engrave = c.send = phase == LinkPhase::Idle;
    c.resume = waiting && resumePoint;
    c.receive = waiting;
    c.stop = open && streaming;
    c.hold = phase == LinkPhase::Running || phase == LinkPhase::Held;
    c.preview = !streaming;
    c.streamMode = !streaming;
    return c;
}

QString phaseName(LinkPhase phase)
{
    switch (phase) {
    case LinkPhase::NoLink:
        return QStringLiteral("no link");
    case LinkPhase::Connecting:
        return QStringLiteral("connecting");
    case LinkPhase::Idle:
        return QStringLiteral("idle");
    case LinkPhase::ShortCommand:
        return QStringLiteral("short command");
    case LinkPhase::Running:
        return QStringLiteral("running");
    case LinkPhase::Held:
        return QStringLiteral("held");
    case LinkPhase::Alarm:
        return QStringLiteral("alarm");
    }
    return QString();
}

} // namespace hanko::ui
