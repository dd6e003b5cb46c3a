#include "tables/tablelock.h"

std::unique_lock<std::mutex> ondavi_locktables()
{
    // A function's own static: constructed before its first use, whatever
    // the order in which the process initialises its globals.
    static std::mutex lock;
    return std::unique_lock<std::mutex>(lock);
}
