/*
 * Ignores SIGXFSZ, so a write past the size limit fails instead of ending the process.
 */
#include "common/ProcessSignals.h"

#include <csignal>

void ignoreFileSizeSignal()
{
    std::signal(SIGXFSZ, SIG_IGN);
}
