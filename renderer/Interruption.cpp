#include "Interruption.h"

#include <csignal>

namespace interruption
{
namespace
{
// Lock-free, so that the handler may set them.
std::atomic<bool> stopRequested{false};
std::atomic<int> received{0};

void onSignal (int number)
{
    received = number;
    stopRequested = true;
}
} // namespace

void watch()
{
    static_assert (std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free);
    struct sigaction action = {};
    action.sa_handler = onSignal;
    action.sa_flags = (int) SA_RESETHAND; // the second signal finds the default action again
    sigemptyset (&action.sa_mask);
    sigaction (SIGINT, &action, nullptr);
    sigaction (SIGTERM, &action, nullptr);
}

const std::atomic<bool>& requested()
{
    return stopRequested;
}

int signalNumber()
{
    return received;
}
} // namespace interruption
