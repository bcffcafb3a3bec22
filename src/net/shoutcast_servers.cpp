#include "net/shoutcast_servers.h"
