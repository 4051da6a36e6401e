// Windows's list of networks does not leave: nothing to tell.
#include "NetworkServiceWatcher.h"

std::unique_ptr<NetworkServiceWatcher> NetworkServiceWatcher::create(QObject *parent)
{
    return std::unique_ptr<NetworkServiceWatcher>(new NetworkServiceWatcher(parent));
}
