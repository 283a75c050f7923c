/*
 * Calls one replaceable, process-wide handler with true on construction and false on destruction.
 */
#include "env/busycursor.h"

namespace {

BusyCursorHandler &handler()
{
    static BusyCursorHandler current;
    return current;
}

} // namespace

BusyCursor::BusyCursor() : m_shown(static_cast<bool>(handler()))
{
    if (m_shown)
        handler()(true);
}

BusyCursor::~BusyCursor()
{
    // The handler may have been removed since construction.
    if (m_shown && handler())
        handler()(false);
}

void SetBusyCursorHandler(BusyCursorHandler next) { handler() = std::move(next); }
