#pragma once
#include <functional>
#include <thread>

// Starts work on a thread of its own that runs beside the calling thread: on a machine with more
// than one processor, it is kept off the processor the caller is running on, so that the two do
// not take turns on one processor while another stands idle until the scheduler moves one of them.
std::thread StartBesideThisThread(std::function<void()> work);
