#pragma once
#include <functional>

// Shows the busy cursor while background work blocks the program (the cleanup at start-up), and
// the default cursor again when the object goes. Nested objects keep it busy until the outermost
// one goes. Without a cursor handler (no windows yet, or none at all) nothing is shown.
class BusyCursor {
public:
    BusyCursor();
    ~BusyCursor();
    BusyCursor(const BusyCursor &) = delete;
    BusyCursor &operator=(const BusyCursor &) = delete;

private:
    bool m_shown = false;
};

// Called with true to show the busy cursor and with false to put the previous one back. The
// window layer installs the real cursor; nullptr removes it.
using BusyCursorHandler = std::function<void(bool busy)>;
void SetBusyCursorHandler(BusyCursorHandler handler);
